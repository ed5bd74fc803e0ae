import { flushPromises } from '@vue/test-utils'
import { ElMessage } from 'element-plus'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { afterTwoFrames } from '../../search/frames'
import { fail } from '../../testing/relayDouble'
import { documentOf, entry, mountMain, savedDocument, type MainScreen } from '../../testing/mountMain'
import { PASSWORD, useVaultHarness, type VaultHarness } from '../../testing/vaultHarness'
import { NOT_PAIRED } from './browserRequests'
import { PAIR_QUESTION_MS } from './pairQuestions'

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const KEY = 'ZXh0ZW5zaW9uLWtleQ=='
const SECRET = 'cHJvZ3JhbS1zZWNyZXQ='
const pairRequest = (extensionKey = KEY, browser: unknown = 'Chromium') =>
  ({ action: 'pair', browser, extensionKey, programKey: `${SECRET}-${extensionKey}` }) as const

const questionDialog = (screen: MainScreen) => screen.wrapper.find('.el-dialog.browser-pair-dialog')

async function asked(screen: MainScreen, title: string) {
  await vi.waitFor(() => expect(questionDialog(screen).exists() && questionDialog(screen).isVisible()).toBe(true))
  await vi.waitFor(() => expect(questionDialog(screen).attributes('aria-label')).toBe(title))
}

async function press(screen: MainScreen, label: '允许' | '拒绝') {
  const button = questionDialog(screen)
    .findAll('button')
    .find((node) => node.text() === label)!
  await button.trigger('click')
  await flushPromises()
}

async function listening(h: VaultHarness) {
  await vi.waitFor(() => expect(h.native.listensToBrowser).toBe(true))
}

describe('pairing a browser extension', () => {
  const h = useVaultHarness()

  it('asks 浏览器扩展请求连接：<browser>; 允许 stores the pairing, saves, hands it over and only then answers', async () => {
    const screen = await mountMain(h, documentOf({ entries: [entry('a')] }))
    const answered = h.native.browserRequest(pairRequest())
    await asked(screen, '浏览器扩展请求连接：Chromium')
    expect(questionDialog(screen).find('.el-dialog__title').text()).toBe('浏览器扩展请求连接：Chromium')
    h.relay.clearCalls()
    await press(screen, '允许')

    expect(await answered).toEqual({ allowed: true })
    expect(h.relay.names().filter((name) => name !== 'next_browser_request')).toEqual([
      'seal_vault',
      'set_browser_pairings',
      'answer_browser_request',
    ])
    const saved = savedDocument(h)
    expect(Object.keys(saved)).toEqual(['entries', 'servers', 'passwordGroups', 'serverGroups', 'browserPairings'])
    const [pairing] = saved.browserPairings
    expect(Object.keys(pairing)).toEqual(['id', 'name', 'extensionKey', 'programKey', 'created'])
    expect(pairing).toMatchObject({ name: 'Chromium', extensionKey: KEY, programKey: `${SECRET}-${KEY}` })
    expect(pairing.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    expect(new Date(pairing.created).toISOString()).toBe(pairing.created)
    expect(h.native.browserPairings).toEqual([{ extensionKey: KEY, programKey: `${SECRET}-${KEY}` }])
    expect(questionDialog(screen).isVisible()).toBe(false)

    // The paired key is answered from then on.
    expect(await h.native.browserRequest({ action: 'find', extensionKey: KEY, url: 'https://example.test/' })).toEqual({ entries: [] })
  })

  it.each([
    ['拒绝', async (screen: MainScreen) => press(screen, '拒绝')],
    ['Esc', async (screen: MainScreen) => {
      const allow = questionDialog(screen).find('.browser-pair-allow').element as HTMLElement
      allow.focus()
      allow.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }))
      await flushPromises()
    }],
  ])('refuses on %s, storing and saving nothing', async (_how, refuse) => {
    const screen = await mountMain(h)
    const answered = h.native.browserRequest(pairRequest())
    await asked(screen, '浏览器扩展请求连接：Chromium')
    await refuse(screen)
    expect(await answered).toEqual({ allowed: false })
    expect(h.relay.names().filter((name) => name.startsWith('seal_vault'))).toEqual([])
    expect(h.store.browserPairings).toEqual([])
    expect(await h.native.browserRequest({ action: 'find', extensionKey: KEY, url: 'https://example.test/' })).toEqual({
      error: NOT_PAIRED,
    })
  })

  it('gives 拒绝 the focus, so that an Enter meant elsewhere allows nothing, and names the dialog by its question', async () => {
    const screen = await mountMain(h)
    void h.native.browserRequest(pairRequest(KEY, '  Firefox  '))
    await asked(screen, '浏览器扩展请求连接：Firefox')
    const dialog = screen.wrapper
      .findAllComponents({ name: 'ElDialog' })
      .find((found) => found.find('.browser-pair-dialog').exists())!
    dialog.vm.$emit('opened')
    await flushPromises()
    expect((document.activeElement as HTMLElement).textContent?.trim()).toBe('拒绝')
    expect(questionDialog(screen).attributes('aria-label')).toBe('浏览器扩展请求连接：Firefox')
  })

  it('refuses a second request from the same key while its question is open, and asks another key after the first', async () => {
    const screen = await mountMain(h)
    const first = h.native.browserRequest(pairRequest())
    await asked(screen, '浏览器扩展请求连接：Chromium')
    expect(await h.native.browserRequest(pairRequest())).toEqual({ allowed: false })
    const other = h.native.browserRequest(pairRequest('b3RoZXI=', 'Firefox'))
    await flushPromises()
    expect(questionDialog(screen).attributes('aria-label')).toBe('浏览器扩展请求连接：Chromium')

    await press(screen, '拒绝')
    expect(await first).toEqual({ allowed: false })
    await asked(screen, '浏览器扩展请求连接：Firefox')
    await press(screen, '允许')
    expect(await other).toEqual({ allowed: true })
    expect(savedDocument(h).browserPairings.map((pairing: { name: string }) => pairing.name)).toEqual(['Firefox'])
  })

  it('pairing the same extension again replaces its pairing', async () => {
    const screen = await mountMain(h)
    for (const round of [1, 2]) {
      const answered = h.native.browserRequest({ ...pairRequest(), programKey: `secret-${round}` })
      await asked(screen, '浏览器扩展请求连接：Chromium')
      await press(screen, '允许')
      expect(await answered).toEqual({ allowed: true })
    }
    expect(savedDocument(h).browserPairings.map((pairing: { programKey: string }) => pairing.programKey)).toEqual(['secret-2'])
    expect(h.native.browserPairings).toEqual([{ extensionKey: KEY, programKey: 'secret-2' }])
  })

  it('refuses when the save fails, keeping nothing and saying why', async () => {
    const screen = await mountMain(h)
    h.relay.on('seal_vault', fail('No space left on device (os error 28)'))
    const answered = h.native.browserRequest(pairRequest())
    await asked(screen, '浏览器扩展请求连接：Chromium')
    await press(screen, '允许')
    expect(await answered).toEqual({ allowed: false })
    expect(h.store.browserPairings).toEqual([])
    expect(h.relay.names()).not.toContain('set_browser_pairings')
    expect(screen.toasts()).toEqual(['操作失败: No space left on device (os error 28)'])
  })

  it('takes a question left unanswered as long as the native side waits as refused', async () => {
    const screen = await mountMain(h)
    vi.useFakeTimers()
    const answered = h.native.browserRequest(pairRequest())
    await vi.advanceTimersByTimeAsync(10)
    expect(questionDialog(screen).attributes('aria-label')).toBe('浏览器扩展请求连接：Chromium')
    await vi.advanceTimersByTimeAsync(PAIR_QUESTION_MS)
    expect(await answered).toEqual({ allowed: false })
    expect(h.store.browserPairings).toEqual([])
  })

  it('closes the question at the lock', async () => {
    const screen = await mountMain(h)
    const answered = h.native.browserRequest(pairRequest())
    await asked(screen, '浏览器扩展请求连接：Chromium')
    await screen.wrapper.find('.lock-button').trigger('click')
    await flushPromises()
    expect(await answered).toEqual({ error: 'locked' })
    expect(h.relay.callsOf('answer_browser_request').map((call) => call.args.answer)).toEqual([{ allowed: false }])
  })
})

describe('the vault’s browser pairings', () => {
  const h = useVaultHarness()
  const PAIRING = { id: 'p1', name: 'Chromium', extensionKey: KEY, programKey: SECRET, created: '2027-01-02T12:00:00.000Z' }

  it('are handed to the native side at every unlock, an empty list too', async () => {
    for (const pairings of [[PAIRING], []]) {
      const text = JSON.stringify({ entries: [], servers: [], passwordGroups: [], serverGroups: [], browserPairings: pairings })
      h.native.storeVault(PASSWORD, text)
      await h.store.unlockVault(PASSWORD)
      // Once the frame after the unlock is drawn.
      await afterTwoFrames()
      expect(h.relay.callsOf('set_browser_pairings').at(-1)!.args).toEqual({
        pairings: pairings.map(({ extensionKey, programKey }) => ({ extensionKey, programKey })),
      })
      h.store.lockVault()
    }
  })

  it('are written after the trash, and what is not a pairing is kept as it was', async () => {
    const odd = [{ name: 'no keys' }, 'text']
    const text = JSON.stringify({
      entries: [entry('a')],
      servers: [],
      passwordGroups: [],
      serverGroups: [],
      browserPairings: [PAIRING, ...odd],
      trash: [{ kind: 'entry', deletedAt: Date.now(), record: entry('t') }],
      later: 1,
    })
    await h.open(text)
    expect(h.store.browserPairings).toEqual([PAIRING])
    await h.store.updateEntry('a', { notes: 'n' })
    const saved = savedDocument(h)
    expect(Object.keys(saved)).toEqual(['entries', 'servers', 'passwordGroups', 'serverGroups', 'trash', 'browserPairings', 'later'])
    expect(saved.browserPairings).toEqual([PAIRING, ...odd])
  })
})

describe('已连接的浏览器', () => {
  const h = useVaultHarness()
  const pairing = (id: string, name: string, created: string) => ({ id, name, extensionKey: `key-${id}`, programKey: `secret-${id}`, created })
  const DOCUMENT = JSON.stringify({
    entries: [],
    servers: [],
    passwordGroups: [],
    serverGroups: [],
    browserPairings: [pairing('p1', 'Chromium', '2027-01-02T04:05:00.000Z'), pairing('p2', 'Firefox', '2027-01-03T10:00:00.000Z')],
  })

  async function openDialog(screen: MainScreen) {
    await screen.wrapper.find('.tools-button').trigger('click')
    await flushPromises()
    screen.wrapper.findComponent({ name: 'ElDropdown' }).vm.$emit('command', 'browsers')
    await flushPromises()
    return screen.wrapper.find('.el-dialog.connected-browsers-dialog')
  }

  it('lists the pairings with when each was allowed; 移除 saves, hands over the rest, and the key is refused', async () => {
    const screen = await mountMain(h, DOCUMENT)
    await listening(h)
    const dialog = await openDialog(screen)
    expect(dialog.attributes('aria-label')).toBe('已连接的浏览器')
    const rows = () => dialog.findAll('.browser-pairing')
    expect(rows().map((row) => row.find('.browser-pairing-name').text())).toEqual(['Chromium', 'Firefox'])
    expect(rows()[0]!.find('.browser-pairing-created').text()).toMatch(/^2027\/1\/[23] \d\d:\d\d$/)

    await rows()[0]!.find('.browser-pairing-remove').trigger('click')
    await flushPromises()
    expect(rows().map((row) => row.find('.browser-pairing-name').text())).toEqual(['Firefox'])
    expect(savedDocument(h).browserPairings.map((p: { id: string }) => p.id)).toEqual(['p2'])
    expect(h.native.browserPairings).toEqual([{ extensionKey: 'key-p2', programKey: 'secret-p2' }])
    expect(screen.toasts()).toEqual(['已移除'])
    expect(await h.native.browserRequest({ action: 'find', extensionKey: 'key-p1', url: 'https://example.test/' })).toEqual({
      error: NOT_PAIRED,
    })

    // The last one gone, the document holds no member for them.
    await rows()[0]!.find('.browser-pairing-remove').trigger('click')
    await flushPromises()
    expect('browserPairings' in savedDocument(h)).toBe(false)
    expect(h.native.browserPairings).toEqual([])
    expect(dialog.find('.browser-pairings-empty').text()).toBe('没有已连接的浏览器')
  })

  it('keeps the pairing when the save fails, and tells the native side nothing', async () => {
    vi.spyOn(ElMessage, 'error')
    const screen = await mountMain(h, DOCUMENT)
    const dialog = await openDialog(screen)
    h.relay.on('seal_vault', fail('disk full'))
    await dialog.find('.browser-pairing-remove').trigger('click')
    await flushPromises()
    expect(dialog.findAll('.browser-pairing')).toHaveLength(2)
    expect(h.store.browserPairings.map((p) => p.id)).toEqual(['p1', 'p2'])
    expect(h.relay.names()).not.toContain('set_browser_pairings')
    expect(screen.toasts()).toEqual(['操作失败: disk full'])
  })
})
