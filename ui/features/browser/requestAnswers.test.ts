import { ElMessage } from 'element-plus'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { entry } from '../../testing/fixtures'
import { fail } from '../../testing/relayDouble'
import { useVaultHarness } from '../../testing/vaultHarness'
import { useBrowserRequests } from './browserRequests'
import { BAD_REQUEST, NO_SUCH_LOGIN, NOT_A_WEB_PAGE, SAVE_FAILED } from './requestAnswers'

const KEY = 'ZXh0LWtleQ=='
const PAIRING = { id: 'p1', name: 'Chromium', extensionKey: KEY, programKey: 'c2VjcmV0', created: '2027-01-02T12:00:00.000Z' }

const ENTRIES = [
  entry('sibling', { title: 'Example accounts', username: 'me', password: 'pw-accounts', url: 'https://accounts.example.test' }),
  entry('exact', { title: 'Example', username: 'me', password: 'pw-login', url: 'https://login.example.test/signin' }),
  entry('exact-other', { title: 'Admin', username: 'admin', password: 'pw-admin', url: 'https://login.example.test' }),
  entry('evil', { title: 'Evil', username: 'me', password: 'pw-evil', url: 'https://example-evil.test' }),
  entry('no-url', { title: 'No address', username: 'me', password: 'pw-none' }),
]

const documentWith = (entries: unknown[]) =>
  JSON.stringify({ entries, servers: [], passwordGroups: [], serverGroups: [], browserPairings: [PAIRING] })

describe('answering a paired extension', () => {
  const h = useVaultHarness()
  let toasts: string[]
  const ask = (action: string, members: Record<string, unknown>) => h.native.browserRequest({ action, extensionKey: KEY, ...members })

  beforeEach(async () => {
    toasts = []
    const show = (message: unknown) => {
      toasts.push(String(message))
      return { close: () => {} } as never
    }
    vi.spyOn(ElMessage, 'success').mockImplementation(show)
    vi.spyOn(ElMessage, 'error').mockImplementation(show)
    await h.open(documentWith(ENTRIES))
    effectScope().run(() => useBrowserRequests(h.store))
  })
  afterEach(() => {
    vi.useRealTimers()
    vi.restoreAllMocks()
  })

  it('find: the matching logins in order, with no password in the answer', async () => {
    const answer = await ask('find', { url: 'https://login.example.test/signin?next=/' })
    expect(answer).toEqual({
      entries: [
        { id: 'exact-other', title: 'Admin', username: 'admin' },
        { id: 'exact', title: 'Example', username: 'me' },
        { id: 'sibling', title: 'Example accounts', username: 'me' },
      ],
    })
    expect(await ask('find', { url: 'http://login.example.test/' })).toEqual({ entries: [] })
    expect(await ask('find', {})).toEqual({ error: BAD_REQUEST })
  })

  it.each([
    ['the entry of that page', 'https://login.example.test/x', 'exact', { username: 'me', password: 'pw-login' }],
    ['a sibling under the same domain', 'https://login.example.test/x', 'sibling', { username: 'me', password: 'pw-accounts' }],
    ['an entry of another site', 'https://login.example.test/x', 'evil', { error: NO_SUCH_LOGIN }],
    ['an https entry into an http page', 'http://login.example.test/x', 'exact', { error: NO_SUCH_LOGIN }],
    ['an entry without an address', 'https://login.example.test/x', 'no-url', { error: NO_SUCH_LOGIN }],
    ['an id no entry has', 'https://login.example.test/x', 'gone', { error: NO_SUCH_LOGIN }],
    ['no id', 'https://login.example.test/x', undefined, { error: BAD_REQUEST }],
  ])('fill: %s', async (_case, url, entryId, answer) => {
    expect(await ask('fill', { url, entryId })).toEqual(answer)
  })

  it.each([
    ['a user name no entry of the site has', 'https://login.example.test/', 'new-user', 'pw', 'save'],
    ['a new password for a known user name', 'https://login.example.test/', 'admin', 'changed', 'update'],
    ['the password already kept', 'https://login.example.test/', 'admin', 'pw-admin', 'none'],
    ['the login of a sibling host', 'https://www.example.test/', 'me', 'pw-accounts', 'none'],
    ['a new password for a user name two entries of the site have', 'https://www.example.test/', 'me', 'changed', 'update'],
    ['a user name kept only for another site', 'https://example-evil.test.other/', 'me', 'pw-evil', 'save'],
    ['no password', 'https://login.example.test/', 'admin', '', 'none'],
    ['a page that is no web address', 'about:blank', 'admin', 'x', 'none'],
  ])('check: %s offers %s', async (_case, url, username, password, offer) => {
    expect(await ask('check', { url, username, password })).toEqual({ offer })
  })

  it('save: a new login becomes an entry titled by the host, for the page’s origin, with the usual toast', async () => {
    const answer = await ask('save', { url: 'https://shop.example.org:8443/login?x=1#y', username: 'buyer', password: 'pw-shop' })
    expect(answer).toEqual({ saved: 'added' })
    const saved = JSON.parse(h.native.storedDocument())
    const added = saved.entries.at(-1)
    expect(added).toMatchObject({ title: 'shop.example.org', url: 'https://shop.example.org:8443', username: 'buyer', password: 'pw-shop', notes: '' })
    expect('group' in added).toBe(false)
    expect(toasts).toEqual(['密码已添加'])
    // Found again on that page, for the next fill.
    expect(await ask('check', { url: 'https://shop.example.org:8443/', username: 'buyer', password: 'pw-shop' })).toEqual({ offer: 'none' })
  })

  it('save: a known user name gets the new password, the old one going to its history', async () => {
    expect(await ask('save', { url: 'https://login.example.test/', username: 'admin', password: 'new-admin' })).toEqual({
      saved: 'updated',
    })
    const updated = JSON.parse(h.native.storedDocument()).entries.find((e: { id: string }) => e.id === 'exact-other')
    expect(updated).toMatchObject({ password: 'new-admin', url: 'https://login.example.test', title: 'Admin' })
    expect(updated.history).toEqual([{ password: 'pw-admin', changedAt: updated.updatedAt }])
    expect(toasts).toEqual(['密码已更新'])
    expect(h.store.entries).toHaveLength(ENTRIES.length)

    // Of two entries of the site with that user name, the best match takes it: the exact host's.
    expect(await ask('save', { url: 'https://login.example.test/', username: 'me', password: 'new-me' })).toEqual({ saved: 'updated' })
    expect(h.store.entries.map((e) => [e.id, e.password]).slice(0, 2)).toEqual([
      ['sibling', 'pw-accounts'],
      ['exact', 'new-me'],
    ])
  })

  it('save: a password one of the site’s entries with that user name holds changes nothing and writes nothing', async () => {
    h.relay.clearCalls()
    expect(await ask('save', { url: 'https://login.example.test/', username: 'admin', password: 'pw-admin' })).toEqual({
      saved: 'unchanged',
    })
    expect(await ask('save', { url: 'https://www.example.test/', username: 'me', password: 'pw-accounts' })).toEqual({
      saved: 'unchanged',
    })
    expect(h.relay.names().filter((name) => name.startsWith('seal_vault'))).toEqual([])
    expect(toasts).toEqual([])
  })

  it.each([
    ['no password', { url: 'https://login.example.test/', username: 'me', password: '' }, BAD_REQUEST],
    ['no user name member', { url: 'https://login.example.test/', password: 'pw' }, BAD_REQUEST],
    ['a page that is no web address', { url: 'file:///etc/passwd', username: 'me', password: 'pw' }, NOT_A_WEB_PAGE],
    ['a page address that does not parse', { url: 'not a url', username: 'me', password: 'pw' }, NOT_A_WEB_PAGE],
  ])('save: refuses %s and keeps nothing', async (_case, members, error) => {
    expect(await ask('save', members)).toEqual({ error })
    expect(h.store.entries).toHaveLength(ENTRIES.length)
  })

  it('save: a failed write keeps nothing, says why in the window, and tells the extension only that it failed', async () => {
    h.relay.on('seal_vault', fail('No space left on device (os error 28)'))
    expect(await ask('save', { url: 'https://new.example.test/', username: 'u', password: 'secret-pw' })).toEqual({
      error: SAVE_FAILED,
    })
    expect(await ask('save', { url: 'https://login.example.test/', username: 'admin', password: 'secret-pw' })).toEqual({
      error: SAVE_FAILED,
    })
    expect(h.store.entries.map((e) => [e.id, e.password])).toEqual(ENTRIES.map((e) => [e.id, e.password]))
    expect(toasts).toEqual(['操作失败: No space left on device (os error 28)', '操作失败: No space left on device (os error 28)'])
  })
})
