// The first unlock of a page draws the main screen for the first time, and a
// first time costs: the screen's functions are compiled, its style rules
// matched and its fonts looked up. While the unlock screen waits for the
// password, the main screen is loaded and drawn once out of sight, in an
// application of its own over a made-up vault of a few records, and taken
// away again. That application has its own stores, so the real vault store is
// not touched and no command is sent.
//
// It costs memory while the unlock screen waits (the web process keeps what
// the drawing compiled and matched) and buys time at the unlock:
// bench/memory.mjs shows both, the unlock screen beside the setup screen and
// the time from the unlock button to the main screen's first card.
import { createPinia } from 'pinia'
import { createApp, type Component } from 'vue'
import { createMemoryHistory, createRouter, routerKey } from 'vue-router'
import { setUpApp } from './appSetup'
import { afterNextFrame } from '../search/frames'
import { loadMainScreen } from './mainScreenLoading'
import { useVaultStore, type PasswordEntry } from '../vault/vault'

function sampleEntry(i: number): PasswordEntry {
  return {
    title: ['GitHub', '微信', 'Gmail'][i % 3]!,
    username: `user${i}@example.com`,
    password: 'sample-password',
    ...(i % 2 === 0 ? { group: '工作' } : {}),
    notes: i === 0 ? '备注' : '',
    id: `sample-${i}`,
    createdAt: 0,
    updatedAt: 0,
  }
}

function hiddenHost(): HTMLElement {
  const host = document.createElement('div')
  host.setAttribute('aria-hidden', 'true')
  host.inert = true
  // Laid out at the window's size, but off the screen and never hit.
  Object.assign(host.style, {
    position: 'fixed',
    top: '0',
    left: '-20000px',
    width: '920px',
    height: '670px',
    visibility: 'hidden',
    pointerEvents: 'none',
    overflow: 'hidden',
  })
  return host
}

let prepared = false

function drawOnce(mainView: Component): () => void {
  const host = hiddenHost()
  const pinia = createPinia()
  const app = createApp(mainView)
  setUpApp(app, pinia)
  // For the screen's lock button, which is never pressed here. Not installed,
  // so no navigation starts and the navigation guard never runs.
  app.provide(routerKey, createRouter({ history: createMemoryHistory(), routes: [] }))
  const vault = useVaultStore(pinia)
  vault.entries = Array.from({ length: 3 }, (_, i) => sampleEntry(i))
  vault.passwordGroups = ['工作']

  let removed = false
  const remove = (): void => {
    if (removed) return
    removed = true
    app.unmount()
    host.remove()
  }
  document.body.appendChild(host)
  app.mount(host)
  void afterNextFrame().then(remove)
  return remove
}

/**
 * Once the frame now being drawn is over and the main screen is loaded, draws
 * it out of sight,
 * unless that was done or given up before in this page; it is taken away
 * again after one more frame. The function returned takes it away at once, or
 * keeps it from being drawn at all (the real screen is then about to be drawn
 * anyway).
 */
export function prepareMainScreenSoon(): () => void {
  if (prepared) return () => {}
  let remove: (() => void) | undefined
  let cancelled = false
  void afterNextFrame()
    .then(loadMainScreen)
    .then(({ default: mainView }) => {
      if (cancelled || prepared) return
      prepared = true
      remove = drawOnce(mainView)
    })
  return () => {
    cancelled = true
    prepared = true
    remove?.()
  }
}
