import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { fail } from '../../testing/relayDouble'
import { useVaultHarness } from '../../testing/vaultHarness'
import {
  answerConfirm,
  clickButton,
  dialog,
  dialogFields,
  documentOf,
  entry,
  mountMain,
  openCardMenu,
  savedDocument,
  server,
  stubClipboard,
  type MainScreen,
} from '../../testing/mountMain'
import { dateAndTime } from '../common/createdDate'
import { MASKED_PASSWORD } from '../common/masking'

const DENIED = 'Permission denied (os error 13)'
const EDITOR = 'password-editor'
const HISTORY = [
  { password: 'older-2', changedAt: 2000 },
  { password: 'older-1', changedAt: 1000 },
]

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const { fill } = dialogFields(EDITOR, { password: 'input[type="password"]' })

const section = (screen: MainScreen, className = EDITOR) => dialog(screen, className).find('.password-history')
const shownPasswords = (screen: MainScreen) => section(screen).findAll('.history-password').map((node) => node.text())

async function expand(screen: MainScreen, className = EDITOR) {
  await section(screen, className).find('.el-collapse-item__header').trigger('click')
  await flushPromises()
}

describe('the editor’s password history', () => {
  const h = useVaultHarness()

  it('shows collapsed old passwords masked, newest first, with reveal, copy and date', async () => {
    const writeText = stubClipboard()
    const screen = await mountMain(h, documentOf({ entries: [entry('a', { history: HISTORY })] }))
    await openCardMenu(screen, 0, 'edit')
    expect(section(screen).find('.el-collapse-item__header').text()).toBe('历史密码 (2)')
    expect(section(screen).find('.el-collapse-item__wrap').isVisible()).toBe(false)

    await expand(screen)
    expect(shownPasswords(screen)).toEqual([MASKED_PASSWORD, MASKED_PASSWORD])
    expect(section(screen).findAll('.history-time').map((node) => node.text())).toEqual([
      dateAndTime(2000),
      dateAndTime(1000),
    ])
    await section(screen).findAll('.reveal-history')[1]!.trigger('click')
    expect(shownPasswords(screen)).toEqual([MASKED_PASSWORD, 'older-1'])
    await section(screen).findAll('.reveal-history')[1]!.trigger('click')
    expect(shownPasswords(screen)).toEqual([MASKED_PASSWORD, MASKED_PASSWORD])

    await section(screen).findAll('.copy-history')[0]!.trigger('click')
    await flushPromises()
    expect(writeText).toHaveBeenCalledExactlyOnceWith('older-2')
    expect(screen.toasts()).toEqual(['密码已复制到剪贴板'])
  })

  it('has no section when adding, nor for a record whose password never changed; a changed one shows it next time', async () => {
    const screen = await mountMain(h, documentOf({ entries: [entry('a')] }))
    await screen.wrapper.find('.add-button').trigger('click')
    await flushPromises()
    expect(section(screen).exists()).toBe(false)
    await clickButton(screen, EDITOR, '取消')

    await openCardMenu(screen, 0, 'edit')
    expect(section(screen).exists()).toBe(false)
    await fill(screen, { password: 'changed' })
    await clickButton(screen, EDITOR, '确定')
    await openCardMenu(screen, 0, 'edit')
    expect(section(screen).find('.el-collapse-item__header').text()).toBe('历史密码 (1)')
    await expand(screen)
    await section(screen).find('.reveal-history').trigger('click')
    expect(shownPasswords(screen)).toEqual(['a-pw'])
  })

  it('清除历史 asks first, then removes the history from the record and the file; the edit goes on', async () => {
    const screen = await mountMain(h, documentOf({ servers: [server('s', { history: HISTORY })] }))
    await screen.wrapper.find('.tab-servers').trigger('click')
    await openCardMenu(screen, 0, 'edit')
    await expand(screen, 'server-editor')
    const cancel = answerConfirm(false)
    await clickButton(screen, 'server-editor', '清除历史')
    expect(cancel).toHaveBeenCalledWith('确定清除历史密码吗？', '警告', expect.objectContaining({ type: 'warning' }))
    expect(h.relay.names()).toEqual([])

    answerConfirm(true)
    await clickButton(screen, 'server-editor', '清除历史')
    expect(section(screen, 'server-editor').exists()).toBe(false)
    expect('history' in h.store.servers[0]!).toBe(false)
    expect('history' in savedDocument(h).servers[0]).toBe(false)

    await clickButton(screen, 'server-editor', '确定')
    expect(savedDocument(h).servers[0]).toEqual(server('s', { updatedAt: expect.any(Number) }))
  })

  it('a refused save of 清除历史 says so and keeps the history', async () => {
    const screen = await mountMain(h, documentOf({ entries: [entry('a', { history: HISTORY })] }))
    await openCardMenu(screen, 0, 'edit')
    await expand(screen)
    h.relay.on('seal_vault', fail(DENIED))
    answerConfirm(true)
    await clickButton(screen, EDITOR, '清除历史')
    expect(section(screen).find('.el-collapse-item__header').text()).toBe('历史密码 (2)')
    expect(h.store.entries[0]!.history).toEqual(HISTORY)
    expect(screen.toasts()).toEqual([`操作失败: ${DENIED}`])
  })
})
