import { afterEach, describe, expect, it, vi } from 'vitest'
import { fail } from '../../testing/relayDouble'
import { recordEditor } from '../../testing/recordEditors'
import { useVaultHarness, type VaultHarness } from '../../testing/vaultHarness'
import {
  chooseGroup,
  clickButton,
  dialog,
  documentOf,
  entry,
  isOpen,
  mountMain,
  openCardMenu,
  savedDocument,
  server,
} from '../../testing/mountMain'
import { RECORD_KINDS, type RecordKindName } from '../../vault/recordKinds'

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

interface Expected {
  addTitle: string
  editTitle: string
  added: string
  notFound: string
  typed: Record<string, string>
  storedKeys: string[]
  stored: Record<string, string>
  shown: [css: string, text: string]
  inputs: string[]
  required: Record<string, string>
  missing: Array<[what: string, field: string]>
  nameField: string
  nameRequired: string
  blankGroup: { groups: string[]; typed: string }
  record(id: string, members?: Record<string, unknown>): unknown
  deleteRecord(h: VaultHarness, id: string): Promise<unknown>
}

// What each kind's editor is expected to do, in the program's own words.
const KINDS: Record<RecordKindName, Expected> = {
  entry: {
    addTitle: '添加密码',
    editTitle: '编辑密码',
    added: '密码已添加',
    notFound: 'Entry not found',
    typed: { title: ' GitHub ', username: 'me', password: 'pw', notes: 'a\nb' },
    storedKeys: ['title', 'username', 'password', 'notes', 'id', 'createdAt', 'updatedAt'],
    stored: { title: ' GitHub ', username: 'me', password: 'pw', notes: 'a\nb' },
    // A value of the added record as its card shows it.
    shown: ['.platform-name', 'GitHub'],
    inputs: ['title', 'username', 'password', 'notes'],
    required: { title: 't', username: 'u', password: 'p' },
    missing: [
      ['no title', 'title'],
      ['no user name', 'username'],
      ['no password', 'password'],
    ],
    nameField: 'title',
    nameRequired: '请输入平台名称',
    // A blank group name, typed over the groups the vault has.
    blankGroup: { groups: [], typed: '   ' },
    record: entry,
    deleteRecord: (h: VaultHarness, id: string) => h.store.deleteEntry(id),
  },
  server: {
    addTitle: '添加服务器',
    editTitle: '编辑服务器',
    added: '服务器已添加',
    notFound: 'Server not found',
    // Any IP text is taken; the domain and the notes are stored empty.
    typed: { name: 'web', ip: 'not-an-address', username: 'root', password: 'pw' },
    storedKeys: ['name', 'ip', 'domain', 'username', 'password', 'notes', 'id', 'createdAt', 'updatedAt'],
    stored: { name: 'web', ip: 'not-an-address', domain: '', notes: '' },
    shown: ['.server-ip', 'not-an-address'],
    inputs: ['name', 'ip', 'domain', 'username', 'password', 'notes'],
    required: { name: 'n', ip: 'i', username: 'u', password: 'p' },
    missing: [
      ['no name', 'name'],
      ['no IP', 'ip'],
      ['no user name', 'username'],
      ['no password', 'password'],
    ],
    nameField: 'name',
    nameRequired: '请输入服务器名称',
    blankGroup: { groups: ['Prod'], typed: '' },
    record: server,
    deleteRecord: (h: VaultHarness, id: string) => h.store.deleteServer(id),
  },
}

const without = (values: Record<string, string>, name: string) => Object.fromEntries(Object.entries(values).filter(([key]) => key !== name))
const blanks = (values: Record<string, string>) => Object.fromEntries(Object.keys(values).map((key) => [key, ' ']))

describe.each(['entry', 'server'] as const)('the %s editor', (kind: RecordKindName) => {
  const row = KINDS[kind]
  const { list, groupList } = RECORD_KINDS[kind]
  const { editor, field, fill, showTab, openForAdd } = recordEditor(kind)
  const h = useVaultHarness()

  // The editor open to add a filled-in record under a new group of this name, over these groups.
  async function addWithNewGroup(groups: string[], name: string) {
    const screen = await mountMain(h, documentOf({ [groupList]: groups }))
    await openForAdd(screen)
    await fill(screen, row.required)
    await chooseGroup(screen, editor, '__new_group__')
    await fill(screen, { newGroup: name })
    return screen
  }

  it('adds a record with the values as typed and no group member, then closes and empties itself', async () => {
    const screen = await mountMain(h)
    await openForAdd(screen)
    expect(screen.wrapper.find('.add-button').text()).toBe(row.addTitle)
    expect(dialog(screen, editor).find('.el-dialog__title').text()).toBe(row.addTitle)
    await fill(screen, row.typed)
    await clickButton(screen, editor, '确定')

    const [added] = savedDocument(h)[list]
    expect(Object.keys(added)).toEqual(row.storedKeys)
    expect(added).toMatchObject(row.stored)
    expect(screen.toasts()).toEqual([row.added])
    expect(isOpen(screen, editor)).toBe(false)
    expect(screen.wrapper.find(row.shown[0]).text()).toBe(row.shown[1])

    await openForAdd(screen)
    for (const name of row.inputs) expect((field(screen, name).element as HTMLInputElement).value).toBe('')
  })

  it.each(row.missing)('refuses to save with %s: 请填写必填项, nothing stored, still open', async (_case, left) => {
    const screen = await mountMain(h)
    await openForAdd(screen)
    await fill(screen, without(row.required, left))
    await clickButton(screen, editor, '确定')
    expect(screen.toasts()).toEqual(['请填写必填项'])
    expect(h.relay.names()).toEqual([])
    expect(isOpen(screen, editor)).toBe(true)
  })

  it('counts blanks as filled and does not wait for the inline rules', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const screen = await mountMain(h)
    await openForAdd(screen)
    await field(screen, row.nameField).trigger('blur')
    await new Promise((resolve) => setTimeout(resolve, 150))
    expect(dialog(screen, editor).find('.el-form-item__error').text()).toBe(row.nameRequired)
    await fill(screen, blanks(row.required))
    await clickButton(screen, editor, '确定')
    expect(screen.toasts()).toEqual([row.added])
    expect(h.store[list][0]).toMatchObject(blanks(row.required))
  })

  it('refuses a blank new group name with 请输入分组名称 and stores nothing, then files the record under a trimmed new one', async () => {
    const { groups, typed } = row.blankGroup
    const screen = await addWithNewGroup(groups, typed)
    await clickButton(screen, editor, '确定')
    expect(screen.toasts()).toEqual(['请输入分组名称'])
    expect(h.store[groupList]).toEqual(groups)
    expect(h.relay.names()).toEqual([])
    expect(isOpen(screen, editor)).toBe(true)

    await fill(screen, { newGroup: ' Dev ' })
    await clickButton(screen, editor, '确定')
    expect(savedDocument(h)[list][0].group).toBe('Dev')
    expect(savedDocument(h)[groupList]).toEqual(['Dev', ...groups])
  })

  it.each([
    ['a new group, trimmed', ['B'], '  Work  ', ['B', 'Work']],
    ['a group that already exists, without a second copy', ['B', 'Work'], 'Work', ['B', 'Work']],
  ])('saves into %s', async (_case, groups, typed, after) => {
    const screen = await addWithNewGroup(groups, typed)
    await clickButton(screen, editor, '确定')
    expect(savedDocument(h)[list][0].group).toBe('Work')
    expect(savedDocument(h)[groupList]).toEqual(after)
    expect(screen.toasts()).toEqual([row.added])
  })

  it.each([
    ['a command error string as it is', 'seal_vault', 'No space left on device (os error 28)', '操作失败: No space left on device (os error 28)'],
    ['an encryption error as it is', 'seal_vault', 'Encryption failed', '操作失败: Encryption failed'],
    ['a store error as Error: message', 'locked', '', '操作失败: Error: Vault is locked'],
  ])('on a failed save shows %s and stays open with its values', async (_case, failing, failure, toast) => {
    const screen = await addWithNewGroup([], 'New')
    if (failing === 'locked') h.store.lockVault()
    else h.relay.on(failing, fail(failure))
    await clickButton(screen, editor, '确定')
    expect(screen.toasts()).toEqual([toast])
    expect(isOpen(screen, editor)).toBe(true)
    for (const [name, value] of Object.entries(row.required)) expect((field(screen, name).element as HTMLInputElement).value).toBe(value)
    expect((field(screen, 'newGroup').element as HTMLInputElement).value).toBe('New')
    if (failing !== 'locked') expect(h.store[groupList]).toEqual(['New'])
  })

  it('reports a record deleted while it was being edited as Error: its kind\'s not found', async () => {
    const screen = await mountMain(h, documentOf({ [list]: [row.record('a')] }))
    await showTab(screen)
    await openCardMenu(screen, 0, 'edit')
    await row.deleteRecord(h, 'a')
    await clickButton(screen, editor, '确定')
    expect(screen.toasts()).toEqual([`操作失败: Error: ${row.notFound}`])
    expect(isOpen(screen, editor)).toBe(true)
  })

  it('cancelling an edit changes nothing and the next add opens an empty form', async () => {
    const screen = await mountMain(h, documentOf({ [list]: [row.record('a', { group: 'G' })], [groupList]: ['G'] }))
    await showTab(screen)
    await openCardMenu(screen, 0, 'edit')
    expect(dialog(screen, editor).find('.el-dialog__title').text()).toBe(row.editTitle)
    await fill(screen, { [row.nameField]: 'changed' })
    await clickButton(screen, editor, '取消')
    expect(isOpen(screen, editor)).toBe(false)
    expect(h.relay.names()).toEqual([])
    expect(h.store[list][0]![row.nameField]).toBe('a')

    await openForAdd(screen)
    expect(dialog(screen, editor).find('.el-dialog__title').text()).toBe(row.addTitle)
    expect((field(screen, row.nameField).element as HTMLInputElement).value).toBe('')
  })
})

describe('editing an entry', () => {
  const h = useVaultHarness()
  const { editor, field, fill } = recordEditor('entry')

  it('edits an entry in place; clearing the group removes the member and keeps id and createdAt', async () => {
    const screen = await mountMain(
      h,
      documentOf({
        entries: [entry('a'), entry('b', { group: 'G', notes: 'n', createdAt: 5, url: 'https://b.example' }), entry('c')],
        passwordGroups: ['G'],
      }),
    )
    await openCardMenu(screen, 1, 'edit')
    expect(dialog(screen, editor).find('.el-dialog__title').text()).toBe('编辑密码')
    expect((field(screen, 'title').element as HTMLInputElement).value).toBe('b')
    expect((field(screen, 'notes').element as HTMLTextAreaElement).value).toBe('n')
    await chooseGroup(screen, editor, '')
    await fill(screen, { username: 'new-user' })
    await clickButton(screen, editor, '确定')

    const entries = savedDocument(h).entries
    expect(entries.map((e: { id: string }) => e.id)).toEqual(['a', 'b', 'c'])
    expect('group' in entries[1]).toBe(false)
    expect(entries[1]).toMatchObject({ id: 'b', createdAt: 5, username: 'new-user', url: 'https://b.example' })
    expect(screen.toasts()).toEqual(['密码已更新'])
    expect(screen.wrapper.findAll('.password-card')[1]!.find('.el-tag').exists()).toBe(false)
  })
})

describe('editing a server', () => {
  const h = useVaultHarness()
  const { editor, field, fill, showTab } = recordEditor('server')

  it('edits a server: emptying the domain and clearing the group remove its row and member', async () => {
    const screen = await mountMain(
      h,
      documentOf({ servers: [server('s', { domain: 'example.com', group: 'Prod', port: 22 })], serverGroups: ['Prod'] }),
    )
    await showTab(screen)
    await openCardMenu(screen, 0, 'edit')
    expect(dialog(screen, editor).find('.el-dialog__title').text()).toBe('编辑服务器')
    expect((field(screen, 'domain').element as HTMLInputElement).value).toBe('example.com')
    await fill(screen, { domain: '' })
    await chooseGroup(screen, editor, '')
    await clickButton(screen, editor, '确定')

    const [edited] = savedDocument(h).servers
    expect('group' in edited).toBe(false)
    expect(edited).toMatchObject({ id: 's', domain: '', port: 22 })
    expect(screen.toasts()).toEqual(['服务器已更新'])
    expect(screen.wrapper.findAll('.server-card .info-label').map((n) => n.text())).toEqual(['IP', '账户', '密码'])
  })
})
