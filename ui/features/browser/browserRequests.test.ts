import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { fail, ok } from '../../testing/relayDouble'
import { PASSWORD, useVaultHarness, type VaultHarness } from '../../testing/vaultHarness'
import { NOT_PAIRED, RETRY_MS, UNKNOWN_ACTION, useBrowserRequests } from './browserRequests'

const PAIRED = { id: 'p1', name: 'Chromium', extensionKey: 'ZXh0LWtleQ==', programKey: 'cHJvZ3JhbS1rZXk=', created: '2027-01-02T12:00:00.000Z' }
const DOCUMENT = JSON.stringify({ entries: [], servers: [], passwordGroups: [], serverGroups: [], browserPairings: [PAIRED] })

function listen(h: VaultHarness) {
  const scope = effectScope()
  const questions = scope.run(() => useBrowserRequests(h.store))!
  return { scope, questions }
}

const openCalls = (h: VaultHarness) => h.relay.callsOf('next_browser_request').length

describe('the browser requests', () => {
  const h = useVaultHarness()
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })
  afterEach(() => {
    vi.useRealTimers()
    vi.restoreAllMocks()
  })

  it('keep one next_browser_request open while unlocked, asking again once a request came', async () => {
    await h.open(DOCUMENT)
    listen(h)
    await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
    expect(openCalls(h)).toBe(1)

    const answers = await Promise.all([
      h.native.browserRequest({ action: 'find', extensionKey: PAIRED.extensionKey, url: 'https://example.test/' }),
      h.native.browserRequest({ action: 'find', extensionKey: PAIRED.extensionKey, url: 'https://other.test/' }),
    ])
    expect(answers).toEqual([{ entries: [] }, { entries: [] }])
    await flushPromises()
    expect(h.native.listensToBrowser).toBe(true)
    // The first call, one after each request brought, and none more.
    expect(openCalls(h)).toBe(3)
  })

  it('stop at the lock and start again at the next unlock', async () => {
    await h.open(DOCUMENT)
    listen(h)
    await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
    h.store.lockVault()
    await flushPromises()
    expect(h.native.listensToBrowser).toBe(false)
    expect(openCalls(h)).toBe(1)

    await h.store.unlockVault(PASSWORD)
    await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
    expect(openCalls(h)).toBe(2)
    expect(h.native.browserPairings).toEqual([{ extensionKey: PAIRED.extensionKey, programKey: PAIRED.programKey }])
  })

  it('ask again after a pause when the call fails, never at once', async () => {
    await h.open(DOCUMENT)
    vi.useFakeTimers()
    let failures = 2
    const next = h.relay.calls.length
    h.relay.on('next_browser_request', () => (failures-- > 0 ? fail('bridge down') : new Promise(() => {})))
    listen(h)
    await vi.advanceTimersByTimeAsync(RETRY_MS - 1)
    expect(openCalls(h)).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(openCalls(h)).toBe(2)
    await vi.advanceTimersByTimeAsync(RETRY_MS * 5)
    // The third call stays open: no more calls.
    expect(openCalls(h)).toBe(3)
    expect(h.relay.calls.slice(next).every((call) => call.name === 'next_browser_request')).toBe(true)
    expect(console.error).toHaveBeenCalledWith('Browser requests:', 'bridge down')
  })

  it('end with the scope that asked for them: the request the open call still brings is refused, and no call follows', async () => {
    await h.open(DOCUMENT)
    const { scope } = listen(h)
    await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
    scope.stop()
    expect(await h.native.browserRequest({ action: 'pair', browser: 'Chromium', extensionKey: 'bmV3', programKey: 'c2Vj' })).toEqual({
      allowed: false,
    })
    await flushPromises()
    expect(openCalls(h)).toBe(1)
    expect(h.native.listensToBrowser).toBe(false)
    expect(h.relay.names().filter((name) => name.startsWith('seal_vault'))).toEqual([])
  })

  it.each([
    ['find', { url: 'https://example.test/' }],
    ['fill', { url: 'https://example.test/', entryId: 'e1' }],
    ['save', { url: 'https://example.test/', username: 'me', password: 'pw' }],
    ['check', { url: 'https://example.test/', username: 'me', password: 'pw' }],
  ])('answer %s from a key without a pairing with an error and nothing more', async (action, members) => {
    await h.open(DOCUMENT.replace(',"browserPairings":[' + JSON.stringify(PAIRED) + ']', ''))
    listen(h)
    for (const extensionKey of [PAIRED.extensionKey, undefined]) {
      expect(await h.native.browserRequest({ action, extensionKey, ...members })).toEqual({ error: NOT_PAIRED })
    }
    expect(h.store.entries).toEqual([])
    expect(h.relay.names().filter((name) => name.startsWith('seal_vault'))).toEqual([])
  })

  it('answer an action they do not know with an error', async () => {
    await h.open(DOCUMENT)
    listen(h)
    expect(await h.native.browserRequest({ action: 'export', extensionKey: PAIRED.extensionKey })).toEqual({
      error: UNKNOWN_ACTION,
    })
  })

  it('go on after an answer the native side no longer takes', async () => {
    await h.open(DOCUMENT)
    h.relay.on('answer_browser_request', ok(false))
    listen(h)
    await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
    void h.native.browserRequest({ action: 'find', extensionKey: PAIRED.extensionKey, url: 'https://example.test/' })
    await vi.waitFor(() => expect(h.relay.callsOf('answer_browser_request')).toHaveLength(1))
    await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
  })
})
