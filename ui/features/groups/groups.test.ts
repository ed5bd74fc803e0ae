import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { fail } from '../../testing/relayDouble'
import { useVaultHarness } from '../../testing/vaultHarness'
import {
  answerConfirm,
  chooseGroup,
  clickButton,
  dialog,
  documentOf,
  entry,
  isOpen,
  mountMain,
  server,
  type MainScreen,
} from '../../testing/mountMain'

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const DIALOG = 'group-dialog'

function groupInput(screen: MainScreen) {
  return screen.wrapper.findAll(`.el-dialog.${DIALOG}`).find((node) => node.isVisible())!.find('input')
}

async function openGroupDialog(screen: MainScreen) {
  await screen.wrapper.find('.create-group').trigger('click')
  await flushPromises()
}

function groupRows(screen: MainScreen): string[] {
  return screen.wrapper.findAll('.group-item').map((row) => row.text())
}

async function deleteGroupRow(screen: MainScreen, name: string) {
  const row = screen.wrapper.findAll('.group-item').find((node) => node.text() === name)!
  await row.find('.delete-group').trigger('click')
  await flushPromises()
}

async function setFilter(screen: MainScreen, name: string) {
  screen.wrapper.find('.group-filter').findComponent({ name: 'ElSelect' }).vm.$emit('update:modelValue', name)
  await flushPromises()
}

describe('create-group dialogs', () => {
  const h = useVaultHarness()

  it('creates a trimmed password group on Enter, writes nothing, and empties the name', async () => {
    const screen = await mountMain(h, documentOf({ passwordGroups: ['b'] }))
    await openGroupDialog(screen)
    const open = screen.wrapper.findAll(`.el-dialog.${DIALOG}`).find((node) => node.isVisible())!
    expect(open.find('.el-dialog__title').text()).toBe('新建密码分组')
    expect(open.find('input').attributes('placeholder')).toBe('输入分组名称')
    await groupInput(screen).setValue('  Work ')
    await open.find('form').trigger('submit')
    await flushPromises()
    expect(screen.toasts()).toEqual(['密码分组已创建'])
    expect(groupRows(screen)).toEqual(['Work', 'b'])
    expect(h.relay.names()).toEqual([])
    expect(screen.wrapper.findAll(`.el-dialog.${DIALOG}`).some((node) => node.isVisible())).toBe(false)
    await openGroupDialog(screen)
    expect((groupInput(screen).element as HTMLInputElement).value).toBe('')
  })

  it('refuses a blank name and keeps the dialog open; an existing name adds no copy but still succeeds', async () => {
    const screen = await mountMain(h, documentOf({ passwordGroups: ['Work'] }))
    await openGroupDialog(screen)
    await groupInput(screen).setValue('   ')
    await clickButton(screen, DIALOG, '确定')
    expect(screen.toasts()).toEqual(['请输入分组名称'])
    expect(isOpen(screen, DIALOG)).toBe(true)
    await groupInput(screen).setValue('Work')
    await clickButton(screen, DIALOG, '确定')
    await openGroupDialog(screen)
    await groupInput(screen).setValue('work')
    await clickButton(screen, DIALOG, '确定')
    expect(screen.toasts()).toEqual(['请输入分组名称', '密码分组已创建', '密码分组已创建'])
    expect(h.store.passwordGroups).toEqual(['Work', 'work'])
  })

  it('creates server groups from the servers tab, separate from password groups', async () => {
    const screen = await mountMain(h, documentOf({ passwordGroups: ['Work'] }))
    await screen.wrapper.find('.tab-servers').trigger('click')
    expect(screen.wrapper.find('.group-title').text()).toBe('🖥️ 服务器分组')
    await openGroupDialog(screen)
    const open = screen.wrapper.findAll(`.el-dialog.${DIALOG}`).find((node) => node.isVisible())!
    expect(open.find('.el-dialog__title').text()).toBe('新建服务器分组')
    await groupInput(screen).setValue('Work')
    await open.find('form').trigger('submit')
    await flushPromises()
    expect(screen.toasts()).toEqual(['服务器分组已创建'])
    expect(h.store.serverGroups).toEqual(['Work'])
    expect(h.store.passwordGroups).toEqual(['Work'])
  })

  it('keeps a cancelled name and shows it in the editor new-group field', async () => {
    const screen = await mountMain(h)
    await openGroupDialog(screen)
    await groupInput(screen).setValue('Later')
    await clickButton(screen, DIALOG, '取消')
    expect(h.store.passwordGroups).toEqual([])

    await screen.wrapper.find('.add-button').trigger('click')
    await flushPromises()
    await chooseGroup(screen, 'password-editor', '__new_group__')
    const newGroup = dialog(screen, 'password-editor').find('input[placeholder="输入分组名称"]')
    expect((newGroup.element as HTMLInputElement).value).toBe('Later')
    await clickButton(screen, 'password-editor', '取消')
    await openGroupDialog(screen)
    expect((groupInput(screen).element as HTMLInputElement).value).toBe('')
  })
})

describe('group deletion', () => {
  const h = useVaultHarness()
  const DOCUMENT = documentOf({
    entries: [entry('a', { group: 'Work' }), entry('b', { group: 'Home' }), entry('c')],
    servers: [server('s', { group: 'Work' })],
    passwordGroups: ['Home', 'Work'],
    serverGroups: ['Work'],
  })

  it('asks with the quoted name, then deletes the group and its records only, leaving other kinds alone', async () => {
    const screen = await mountMain(h, DOCUMENT)
    const confirm = answerConfirm(true)
    await deleteGroupRow(screen, 'Work')
    expect(confirm).toHaveBeenCalledWith('确定删除密码分组"Work"吗？该分组下的所有密码也会被删除。', '警告', {
      confirmButtonText: '确定',
      cancelButtonText: '取消',
      type: 'warning',
    })
    const document = JSON.parse(h.native.storedDocument())
    expect(document.entries.map((e: { id: string }) => e.id)).toEqual(['b', 'c'])
    expect(document.passwordGroups).toEqual(['Home'])
    expect(document.servers.map((s: { id: string }) => s.id)).toEqual(['s'])
    expect(document.serverGroups).toEqual(['Work'])
    expect(screen.toasts()).toEqual(['分组已删除'])
    expect(groupRows(screen)).toEqual(['Home'])
  })

  it.each([
    ['resets the filter that showed the deleted group', 'Work', ''],
    ['leaves a filter on another group alone', 'Home', 'Home'],
  ])('%s', async (_case, filter, after) => {
    const screen = await mountMain(h, DOCUMENT)
    await setFilter(screen, filter)
    answerConfirm(true)
    await deleteGroupRow(screen, 'Work')
    expect(screen.wrapper.find('.group-filter').findComponent({ name: 'ElSelect' }).props('modelValue')).toBe(after)
    expect(screen.wrapper.findAll('.password-card').length).toBe(after === '' ? 2 : 1)
  })

  it('changes nothing when cancelled, and shows nothing and keeps the filter when the save fails', async () => {
    const screen = await mountMain(h, DOCUMENT)
    await screen.wrapper.find('.tab-servers').trigger('click')
    await setFilter(screen, 'Work')
    const confirm = answerConfirm(false)
    await deleteGroupRow(screen, 'Work')
    expect(confirm.mock.calls[0]![0]).toBe('确定删除服务器分组"Work"吗？该分组下的所有服务器也会被删除。')
    expect(h.relay.names()).toEqual([])

    h.relay.on('seal_vault', fail('Permission denied (os error 13)'))
    answerConfirm(true)
    await deleteGroupRow(screen, 'Work')
    expect(h.relay.names()).toEqual(['seal_vault'])
    expect(screen.toasts()).toEqual([])
    expect(screen.wrapper.find('.group-filter').findComponent({ name: 'ElSelect' }).props('modelValue')).toBe('Work')
  })
})
