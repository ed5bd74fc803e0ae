import { createMemoryHistory } from 'vue-router'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { fail } from '../testing/relayDouble'
import { useVaultHarness } from '../testing/vaultHarness'
import { createAppRouter } from './index'

describe('navigation guard', () => {
  const h = useVaultHarness()
  afterEach(() => {
    vi.restoreAllMocks()
  })

  async function navigate(path: string) {
    const router = createAppRouter(createMemoryHistory())
    h.relay.clearCalls()
    await router.push(path)
    return {
      landed: router.currentRoute.value.fullPath,
      checks: h.relay.callsOf('vault_exists').length,
    }
  }

  it.each([
    // vault file, store unlocked, requested path -> screen reached, vault_exists calls
    [false, false, '/', '/', 1],
    [true, false, '/', '/unlock', 2],
    [true, true, '/', '/unlock', 2],
    [false, false, '/unlock', '/', 2],
    [true, false, '/unlock', '/unlock', 1],
    [true, true, '/unlock', '/unlock', 1],
    [false, false, '/vault', '/', 3],
    [true, false, '/vault', '/unlock', 2],
    [true, true, '/vault', '/vault', 1],
  ])('vault %s, unlocked %s: %s leads to %s after %i checks', async (exists, unlocked, path, landed, checks) => {
    if (exists) await h.open()
    if (!unlocked) h.store.lockVault()
    expect(await navigate(path)).toEqual({ landed, checks })
  })

  // The unlock screen's way into the vault it has just opened asks nothing; every other
  // navigation, the next one included, still asks.
  it.each([
    // what comes between the unlock screen's enterAfterUnlock and the navigation, path -> screen reached, checks
    ['nothing', () => {}, '/vault', '/vault', 0],
    ['nothing, to another screen', () => {}, '/', '/unlock', 2],
    ['a lock', () => h.store.lockVault(), '/vault', '/unlock', 2],
  ])('after an unlock and %s, %s leads to %s after %i checks', async (_, between, path, landed, checks) => {
    await h.open()
    h.store.enterAfterUnlock()
    between()
    expect(await navigate(path)).toEqual({ landed, checks })
    if (h.store.isUnlocked) expect(await navigate('/vault')).toEqual({ landed: '/vault', checks: 1 })
  })

  it('asks as ever when enterAfterUnlock came while locked', async () => {
    await h.open()
    h.store.lockVault()
    h.store.enterAfterUnlock()
    expect(await navigate('/vault')).toEqual({ landed: '/unlock', checks: 2 })
  })

  it('lets a path without a route through, with an empty outlet', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(await navigate('/elsewhere')).toEqual({ landed: '/elsewhere', checks: 1 })
  })

  it('lets an open vault through to /vault after its file is removed', async () => {
    await h.open()
    h.native.file = null
    expect(await navigate('/vault')).toEqual({ landed: '/vault', checks: 1 })
  })

  it('counts a failing check as no vault', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    await h.open()
    h.relay.on('vault_exists', fail('bridge unavailable'))
    expect(await navigate('/unlock')).toEqual({ landed: '/', checks: 2 })
  })

  it('keeps an open store open when sent from / to the unlock screen', async () => {
    await h.open('{"entries":[{"title":"t","id":"e1"}]}')
    expect((await navigate('/')).landed).toBe('/unlock')
    expect(h.store.isUnlocked).toBe(true)
    expect(h.store.entryCount).toBe(1)
  })

  it('routes each path to its named screen', () => {
    const router = createAppRouter(createMemoryHistory())
    expect(router.getRoutes().map((r) => [r.path, r.name, r.meta])).toEqual([
      ['/', 'home', { requiresNoVault: true }],
      ['/unlock', 'unlock', { requiresVault: true }],
      ['/vault', 'vault', { requiresUnlock: true }],
    ])
  })
})
