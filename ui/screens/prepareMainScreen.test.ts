import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useVaultHarness } from '../testing/vaultHarness'

// The module remembers whether it has prepared the screen in this page, so
// each test takes a fresh copy of it.
async function freshModule() {
  vi.resetModules()
  return import('./prepareMainScreen')
}

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))

const hosts = () => [...document.body.children].filter((node) => node.querySelector('.main-container'))

// The main screen is loaded before it is drawn.
const drawn = () => vi.waitFor(() => expect(hosts()).toHaveLength(1), { timeout: 30_000 })
const loadedAndAFrame = async () => {
  await import('./MainView.vue')
  await frame()
  await frame()
}

describe('preparing the main screen', () => {
  const h = useVaultHarness()

  beforeEach(() => {
    document.body.innerHTML = '<div id="app"></div>'
  })

  afterEach(() => {
    document.body.innerHTML = ''
  })

  it('draws it after the current frame out of sight and away from the app, and takes it away a frame later', async () => {
    const { prepareMainScreenSoon } = await freshModule()
    prepareMainScreenSoon()
    expect(hosts()).toHaveLength(0)

    await drawn()
    const [host] = hosts() as HTMLElement[]
    expect(host).toBeDefined()
    expect(host!.getAttribute('aria-hidden')).toBe('true')
    expect(host!.style.visibility).toBe('hidden')
    expect(host!.style.pointerEvents).toBe('none')
    expect(host!.querySelectorAll('.password-card').length).toBeGreaterThan(0)
    expect(document.getElementById('app')!.innerHTML).toBe('')

    await frame()
    await frame()
    expect(hosts()).toHaveLength(0)
  })

  it('sends no command and leaves the vault store of the page as it was', async () => {
    const { prepareMainScreenSoon } = await freshModule()
    prepareMainScreenSoon()
    await drawn()
    await frame()
    await frame()
    expect(h.relay.calls).toEqual([])
    expect(h.store.isUnlocked).toBe(false)
    expect(h.store.entries).toEqual([])
    expect(h.store.passwordGroups).toEqual([])
  })

  it('is taken away at once by the function it returns, and is not drawn again in the page', async () => {
    const { prepareMainScreenSoon } = await freshModule()
    const stop = prepareMainScreenSoon()
    await drawn()
    stop()
    expect(hosts()).toHaveLength(0)

    prepareMainScreenSoon()
    await loadedAndAFrame()
    expect(hosts()).toHaveLength(0)
  })

  it('is never drawn when stopped before its frame, nor later in the page', async () => {
    const { prepareMainScreenSoon } = await freshModule()
    prepareMainScreenSoon()()
    await loadedAndAFrame()
    expect(hosts()).toHaveLength(0)

    prepareMainScreenSoon()
    await loadedAndAFrame()
    expect(hosts()).toHaveLength(0)
  })
})
