import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { fail } from '../../../testing/relayDouble'
import { useVaultHarness } from '../../../testing/vaultHarness'
import {
  answerConfirm,
  dialog,
  documentOf,
  entry,
  mountMain,
  openCardMenu,
  savedDocument,
  server,
  type MainScreen,
} from '../../../testing/mountMain'
import { dateAndTime } from '../createdDate'
import ToolsMenu from './ToolsMenu.vue'

const DENIED = 'Permission denied (os error 13)'
const TRASH = 'trash-dialog'
const NOW = Date.now()

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const cardIds = (h: ReturnType<typeof useVaultHarness>) => h.store.entries.map((record) => record.id)

describe('deleting a record offers to undo it', () => {
  const h = useVaultHarness()
  const DOCUMENT = documentOf({
    entries: [entry('a'), entry('b', { group: '工作' }), entry('c')],
    passwordGroups: ['工作'],
  })

  it('撤销 puts the record back whole, in its place and group, and says 已恢复', async () => {
    const screen = await mountMain(h, DOCUMENT)
    answerConfirm(true)
    await openCardMenu(screen, 1, 'delete')
    expect(screen.wrapper.findAll('.platform-name').map((node) => node.text())).toEqual(['a', 'c'])
    expect(savedDocument(h).trash).toHaveLength(1)

    // The group is gone meanwhile: the undo makes it again.
    await h.store.deletePasswordGroup('工作')
    await screen.clickToastButton('撤销')
    expect(h.store.entries).toEqual([entry('a'), entry('b', { group: '工作' }), entry('c')])
    expect(h.store.passwordGroups).toEqual(['工作'])
    expect(savedDocument(h).entries[1]).toEqual(entry('b', { group: '工作' }))
    expect(screen.toasts()).toEqual(['已删除', '已恢复'])
  })

  it('an undo whose save is refused says so, and the record stays in the trash', async () => {
    const screen = await mountMain(h, DOCUMENT)
    answerConfirm(true)
    await openCardMenu(screen, 0, 'delete')
    h.relay.on('save_vault', fail(DENIED))
    await screen.clickToastButton('撤销')
    expect(cardIds(h)).toEqual(['b', 'c'])
    expect(h.store.trash.map((t) => t.record.id)).toEqual(['a'])
    expect(screen.toasts()).toEqual(['已删除', `操作失败: ${DENIED}`])
  })
})

describe('the trash dialog', () => {
  const h = useVaultHarness()
  const trashed = (kind: 'entry' | 'server', record: object, age: number) => ({ kind, deletedAt: NOW - age, record })
  const DOCUMENT = JSON.stringify({
    ...JSON.parse(documentOf({ entries: [entry('kept')] })),
    trash: [
      trashed('entry', entry('Bank', { group: '个人' }), 3000),
      trashed('server', server('db'), 1000),
      trashed('entry', entry('Mail'), 2000),
    ],
  })

  async function openTrash(screen: MainScreen) {
    screen.wrapper.findComponent(ToolsMenu).findComponent({ name: 'ElDropdown' }).vm.$emit('command', 'trash')
    await flushPromises()
  }

  const rows = (screen: MainScreen) =>
    dialog(screen, TRASH)
      .findAll('.trash-row')
      .map((row) => [row.find('.trash-name').text(), row.find('.trash-details').text()])

  async function clickRow(screen: MainScreen, name: string, label: string) {
    const row = dialog(screen, TRASH)
      .findAll('.trash-row')
      .find((node) => node.find('.trash-name').text() === name)!
    await row.findAll('button').find((button) => button.text() === label)!.trigger('click')
    await flushPromises()
  }

  async function emptyAll(screen: MainScreen) {
    await dialog(screen, TRASH).find('.trash-empty-all').trigger('click')
    await flushPromises()
  }

  it('lists both kinds newest first with name, user name, group and time; nothing of it shows in the lists', async () => {
    const screen = await mountMain(h, DOCUMENT)
    expect(screen.wrapper.find('.stat-number').text()).toBe('1')
    await openTrash(screen)
    expect(dialog(screen, TRASH).find('.el-dialog__title').text()).toBe('回收站')
    expect(rows(screen)).toEqual([
      ['db', `db-user${dateAndTime(NOW - 1000)}`],
      ['Mail', `Mail-user${dateAndTime(NOW - 2000)}`],
      ['Bank', `Bank-user个人${dateAndTime(NOW - 3000)}`],
    ])
  })

  it('恢复 brings a record back to the end of its list with its group; 永久删除 and 清空回收站 ask first', async () => {
    const screen = await mountMain(h, DOCUMENT)
    await openTrash(screen)
    await clickRow(screen, 'Bank', '恢复')
    expect(cardIds(h)).toEqual(['kept', 'Bank'])
    expect(h.store.passwordGroups).toEqual(['个人'])
    expect(screen.toasts()).toEqual(['已恢复'])

    const cancel = answerConfirm(false)
    await clickRow(screen, 'db', '永久删除')
    expect(cancel).toHaveBeenCalledWith('确定永久删除此记录吗？', '警告', expect.objectContaining({ type: 'warning' }))
    expect(rows(screen).map(([name]) => name)).toEqual(['db', 'Mail'])
    answerConfirm(true)
    await clickRow(screen, 'db', '永久删除')
    expect(rows(screen).map(([name]) => name)).toEqual(['Mail'])
    expect(savedDocument(h).trash.map((t: { record: { id: string } }) => t.record.id)).toEqual(['Mail'])

    const cancelEmpty = answerConfirm(false)
    await emptyAll(screen)
    expect(cancelEmpty).toHaveBeenCalledWith('确定清空回收站吗？', '警告', expect.objectContaining({ type: 'warning' }))
    expect(rows(screen)).toHaveLength(1)
    answerConfirm(true)
    await emptyAll(screen)
    expect(dialog(screen, TRASH).find('.trash-empty').text()).toBe('回收站是空的')
    expect(dialog(screen, TRASH).find('.trash-empty-all').attributes('disabled')).toBeDefined()
    expect('trash' in savedDocument(h)).toBe(false)
  })

  it.each([
    ['恢复', (screen: MainScreen) => clickRow(screen, 'Bank', '恢复')],
    ['永久删除', (screen: MainScreen) => clickRow(screen, 'Bank', '永久删除')],
    ['清空回收站', emptyAll],
  ])('a refused save of %s says so and changes nothing', async (_, act) => {
    const screen = await mountMain(h, DOCUMENT)
    await openTrash(screen)
    const before = rows(screen)
    h.relay.on('save_vault', fail(DENIED))
    answerConfirm(true)
    await act(screen)
    expect(rows(screen)).toEqual(before)
    expect(cardIds(h)).toEqual(['kept'])
    expect(h.store.passwordGroups).toEqual([])
    expect(screen.toasts()).toEqual([`操作失败: ${DENIED}`])
  })
})
