import { config, flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest'
import { fail } from '../../testing/relayDouble'
import { useVaultHarness } from '../../testing/vaultHarness'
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
} from '../../testing/mountMain'
import { dateAndTime } from '../common/createdDate'
import ToolsMenu from '../../screens/main/ToolsMenu.vue'

const DENIED = 'Permission denied (os error 13)'
const TRASH_DIALOG = 'trash-dialog'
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
    h.relay.on('seal_vault', fail(DENIED))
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
    dialog(screen, TRASH_DIALOG)
      .findAll('.trash-row')
      .map((row) => [row.find('.trash-name').text(), row.find('.trash-details').text()])

  async function clickRow(screen: MainScreen, name: string, label: string) {
    const row = dialog(screen, TRASH_DIALOG)
      .findAll('.trash-row')
      .find((node) => node.find('.trash-name').text() === name)!
    await row.findAll('button').find((button) => button.text() === label)!.trigger('click')
    await flushPromises()
  }

  async function emptyAll(screen: MainScreen) {
    await dialog(screen, TRASH_DIALOG).find('.trash-empty-all').trigger('click')
    await flushPromises()
  }

  it('lists both kinds newest first with name, user name, group and time; nothing of it shows in the lists', async () => {
    const screen = await mountMain(h, DOCUMENT)
    expect(screen.wrapper.find('.stat-number').text()).toBe('1')
    await openTrash(screen)
    expect(dialog(screen, TRASH_DIALOG).find('.el-dialog__title').text()).toBe('回收站')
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
    expect(dialog(screen, TRASH_DIALOG).find('.trash-empty').text()).toBe('回收站是空的')
    expect(dialog(screen, TRASH_DIALOG).find('.trash-empty-all').attributes('disabled')).toBeDefined()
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
    h.relay.on('seal_vault', fail(DENIED))
    answerConfirm(true)
    await act(screen)
    expect(rows(screen)).toEqual(before)
    expect(cardIds(h)).toEqual(['kept'])
    expect(h.store.passwordGroups).toEqual([])
    expect(screen.toasts()).toEqual([`操作失败: ${DENIED}`])
  })
})

describe('a trash of thousands', () => {
  const h = useVaultHarness()
  const COUNT = 5000
  // Oldest first, as deletes leave it; T0 and T1 were deleted together, and so on in pairs.
  const TRASH = Array.from({ length: COUNT }, (_, i) => ({
    kind: 'entry',
    deletedAt: NOW - 10_000_000 + Math.floor(i / 2) * 1000,
    record: entry(`T${i}`),
  }))
  const DOCUMENT = JSON.stringify({ ...JSON.parse(documentOf({})), trash: TRASH })
  // Newest first; records deleted together in the order they were deleted.
  const NEWEST_FIRST = Array.from({ length: COUNT }, (_, i) => `T${COUNT - 2 - 2 * Math.floor(i / 2) + (i % 2)}`)

  const names = (screen: MainScreen) =>
    dialog(screen, TRASH_DIALOG)
      .findAll('.trash-name')
      .map((node) => node.text())

  async function openTrash(screen: MainScreen) {
    screen.wrapper.findComponent(ToolsMenu).findComponent({ name: 'ElDropdown' }).vm.$emit('command', 'trash')
    await flushPromises()
  }

  async function scrollTo(screen: MainScreen, where: 'top' | 'end') {
    const list = dialog(screen, TRASH_DIALOG).find('.trash-list')
    const track = list.find('.windowed-track').element as HTMLElement
    const height = parseFloat(track.style.paddingTop) + track.offsetHeight + parseFloat(track.style.paddingBottom)
    ;(list.element as HTMLElement).scrollTop = where === 'top' ? 0 : height
    await list.trigger('scroll')
  }

  async function click(screen: MainScreen, name: string, css: string) {
    const row = dialog(screen, TRASH_DIALOG)
      .findAll('.trash-row')
      .find((node) => node.find('.trash-name').text() === name)!
    await row.find(css).trigger('click')
    await flushPromises()
  }

  it('draws only the rows near the top, newest first, records deleted together in their order', async () => {
    const screen = await mountMain(h, DOCUMENT)
    await openTrash(screen)
    const drawn = names(screen)
    expect(drawn.length).toBeGreaterThan(5)
    expect(drawn.length).toBeLessThan(50)
    expect(drawn).toEqual(NEWEST_FIRST.slice(0, drawn.length))
  })

  it('scrolled to its end it shows the oldest; 恢复, 永久删除 and 清空回收站 work at the top and far down', async () => {
    const screen = await mountMain(h, DOCUMENT)
    await openTrash(screen)
    await click(screen, 'T4998', '.trash-restore')
    expect(cardIds(h)).toEqual(['T4998'])

    await scrollTo(screen, 'end')
    expect(names(screen).at(-1)).toBe('T1')
    expect(names(screen)).not.toContain('T4999')
    answerConfirm(true)
    await click(screen, 'T1', '.trash-purge')
    await click(screen, 'T0', '.trash-restore')
    expect(names(screen).slice(-2)).toEqual(['T2', 'T3'])
    expect(cardIds(h)).toEqual(['T4998', 'T0'])
    const saved = savedDocument(h).trash.map((t: { record: { id: string } }) => t.record.id)
    expect(saved).toEqual(TRASH.slice(2, -2).map((t) => t.record.id).concat('T4999'))
    expect(screen.toasts()).toEqual(['已恢复', '已恢复'])

    answerConfirm(true)
    await dialog(screen, TRASH_DIALOG).find('.trash-empty-all').trigger('click')
    await flushPromises()
    expect(dialog(screen, TRASH_DIALOG).find('.trash-empty').text()).toBe('回收站是空的')
    expect('trash' in savedDocument(h)).toBe(false)
  })

  it('opens at the newest again after it was closed scrolled down', async () => {
    // The dialog's fade runs, as it does in the window: the list goes when it ends.
    const stubs = config.global.stubs
    config.global.stubs = { ...stubs, transition: false }
    onTestFinished(() => {
      config.global.stubs = stubs
    })
    const screen = await mountMain(h, DOCUMENT)
    await openTrash(screen)
    await scrollTo(screen, 'end')
    expect(names(screen)).not.toContain(NEWEST_FIRST[0])
    await dialog(screen, TRASH_DIALOG)
      .findAll('.el-dialog__footer button')
      .find((button) => button.text() === '关闭')!
      .trigger('click')
    // The list is dropped once the dialog has faded out.
    await vi.waitFor(() => expect(screen.wrapper.find('.trash-list').exists()).toBe(false))
    await openTrash(screen)
    expect(names(screen)[0]).toBe(NEWEST_FIRST[0])
  })
})
