import type { App } from 'vue'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import * as firstScreenIcons from './screens/icons/firstScreenIcons'
import * as mainScreenIcons from './screens/icons/mainScreenIcons'
import { RelayDouble, ok } from './testing/relayDouble'
import { gate } from './testing/vaultHarness'

// Runs the real start-up module against the relay double.
describe('start-up', () => {
  let relay: RelayDouble

  beforeEach(() => {
    vi.resetModules()
    localStorage.clear()
    document.documentElement.removeAttribute('data-theme')
    document.body.innerHTML = '<div id="app"></div>'
    history.replaceState(null, '', '/')
    relay = new RelayDouble().install()
  })
  const root = () => document.getElementById('app')!

  afterEach(() => {
    // Unmounting takes away the unlock screen's drawing of the main screen in advance, which
    // would otherwise go on loading into the next test's fresh modules.
    ;(root() as unknown as { __vue_app__?: App }).__vue_app__?.unmount()
    relay.uninstall()
  })

  it('applies the theme and mounts with an empty outlet before the first guard answer, then shows setup', async () => {
    const answer = gate()
    relay.on('vault_exists', async () => {
      await answer.promise
      return ok(false)
    })
    await import('./main')

    expect(document.documentElement.getAttribute('data-theme')).toBe('light')
    expect(localStorage.getItem('theme')).toBe('light')
    expect(root().textContent).toBe('')

    // The first screen's icons are there from the start; the main screen's
    // come with the main screen.
    const app = (root() as unknown as { __vue_app__: App }).__vue_app__
    for (const [name, icon] of Object.entries(firstScreenIcons)) {
      expect(app.component(name)).toBe(icon)
    }
    for (const name of Object.keys(mainScreenIcons)) {
      expect(app.component(name)).toBeUndefined()
    }

    answer.open()
    await vi.waitFor(() => expect(root().querySelector('.setup-container')).not.toBeNull())
    // The settings are read only once the first screen is decided.
    expect(relay.names()).toEqual(['vault_exists', 'load_settings'])
    expect(location.pathname).toBe('/')
  })

  it('keeps the host page first frame until the first screen replaces it, never leaving the page empty', async () => {
    document.body.innerHTML = '<div id="first-frame"><div class="first-frame-card"></div></div><div id="app"></div>'
    const frame = () => document.getElementById('first-frame')
    const screen = () => root().querySelector('.setup-container, .unlock-container')
    let emptyPageSeen = false
    const observer = new MutationObserver(() => {
      if (frame() === null && screen() === null) emptyPageSeen = true
    })
    observer.observe(document.body, { childList: true, subtree: true })
    const answer = gate()
    relay.on('vault_exists', async () => {
      await answer.promise
      return ok(true)
    })
    await import('./main')
    await vi.waitFor(() => expect(relay.names()).toEqual(['vault_exists']))
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(frame()).not.toBeNull()

    answer.open()
    await vi.waitFor(() => expect(root().querySelector('.unlock-container')).not.toBeNull())
    await vi.waitFor(() => expect(frame()).toBeNull())
    observer.disconnect()
    expect(emptyPageSeen).toBe(false)
  })

  it('keeps a stored dark theme and sends a later start from / to the unlock screen', async () => {
    localStorage.setItem('theme', 'dark')
    relay.on('vault_exists', ok(true))
    await import('./main')

    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
    await vi.waitFor(() => expect(root().querySelector('.unlock-container')).not.toBeNull())
    expect(relay.names()).toEqual(['vault_exists', 'vault_exists', 'load_settings'])
    expect(location.pathname).toBe('/unlock')
  })
})
