import { flushPromises } from '@vue/test-utils'
import { ElMessageBox } from 'element-plus'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useThemeStore } from '../features/settings/theme'
import { fail } from '../testing/relayDouble'
import { useVaultHarness } from '../testing/vaultHarness'
import {
  answerConfirm,
  documentOf,
  entry,
  mountMain,
  openCardMenu,
  server,
  stubClipboard,
  type MainScreen,
} from '../testing/mountMain'
import { RECORD_KINDS, type RecordKindName } from '../vault/recordKinds'

afterEach(() => {
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const TWELVE = Array.from({ length: 12 }, (_, i) =>
  entry(`e${i}`, { title: i < 2 ? `GitHub ${i}` : `Site ${i}`, username: `user${i}` }),
)

function cardTitles(screen: MainScreen, selector = '.platform-name'): string[] {
  return screen.wrapper.findAll(selector).map((node) => node.text())
}

async function typeSearch(screen: MainScreen, text: string) {
  await screen.wrapper.find('.search-input input').setValue(text)
}

async function selectTab(screen: MainScreen, kind: RecordKindName) {
  await screen.wrapper.find(`.tab-${RECORD_KINDS[kind].tab.name}`).trigger('click')
}

describe('main screen frame', () => {
  const h = useVaultHarness()

  it('counts every record of the tab kind whatever the search, and shows only the matching cards', async () => {
    const screen = await mountMain(h, documentOf({ entries: TWELVE, servers: [server('s1'), server('s2')] }))
    expect(screen.wrapper.find('.stat-number').text()).toBe('12')
    expect(screen.wrapper.find('.stat-label').text()).toBe('密码总数')
    await typeSearch(screen, 'github')
    expect(cardTitles(screen)).toEqual(['GitHub 0', 'GitHub 1'])
    expect(screen.wrapper.find('.stat-number').text()).toBe('12')

    await typeSearch(screen, 'nothing like it')
    expect(screen.wrapper.findAll('.password-card')).toHaveLength(0)
    expect(screen.wrapper.find('.empty-state').text()).toBe('📭暂无密码记录')

    await selectTab(screen, 'server')
    expect(screen.wrapper.find('.stat-number').text()).toBe('2')
    expect(screen.wrapper.find('.stat-label').text()).toBe('服务器总数')
  })

  it('follows changes of the store list under a search: additions, edits and deletions', async () => {
    const screen = await mountMain(
      h,
      documentOf({ entries: [entry('alpha', { username: 'one' }), entry('beta', { username: 'two' })] }),
    )
    await typeSearch(screen, 'ALP')
    expect(cardTitles(screen)).toEqual(['alpha'])
    await h.store.addEntry({ title: 'alpine', username: 'u', password: 'p', notes: '' })
    await flushPromises()
    expect(cardTitles(screen)).toEqual(['alpha', 'alpine'])
    await h.store.updateEntry('alpha', { title: 'gamma' })
    await flushPromises()
    expect(cardTitles(screen)).toEqual(['alpine'])
    await h.store.updateEntry('beta', { username: 'alps' })
    await flushPromises()
    expect(cardTitles(screen)).toEqual(['beta', 'alpine'])
    await h.store.deleteEntry('beta')
    await flushPromises()
    expect(cardTitles(screen)).toEqual(['alpine'])
  })

  it('keeps each tab its own search, filter and revealed passwords across switches', async () => {
    const screen = await mountMain(
      h,
      documentOf({
        entries: [entry('a', { group: 'G' }), entry('b', { group: 'G' }), entry('c')],
        servers: [server('web'), server('db')],
        passwordGroups: ['G'],
      }),
    )
    expect(screen.wrapper.find('.tab-passwords').classes()).toContain('el-button--primary')
    await typeSearch(screen, 'A')
    await screen.wrapper.find('.password-card .reveal-password').trigger('click')
    expect(screen.wrapper.find('.password-text').text()).toBe('a-pw')

    await selectTab(screen, 'server')
    expect(screen.wrapper.find('.tab-servers').classes()).toContain('el-button--primary')
    expect(screen.wrapper.find('.tab-passwords').classes()).not.toContain('el-button--primary')
    expect((screen.wrapper.find('.search-input input').element as HTMLInputElement).value).toBe('')
    expect(screen.wrapper.find('.search-input input').attributes('placeholder')).toBe('搜索服务器...')
    expect(cardTitles(screen, '.server-name')).toEqual(['web', 'db'])
    expect(screen.wrapper.find('.server-card .password-text').text()).toBe('••••••••')
    await typeSearch(screen, 'db')

    await selectTab(screen, 'entry')
    expect((screen.wrapper.find('.search-input input').element as HTMLInputElement).value).toBe('A')
    expect(cardTitles(screen)).toEqual(['a'])
    expect(screen.wrapper.find('.password-text').classes()).toContain('revealed')
    expect(screen.wrapper.find('.password-text').text()).toBe('a-pw')

    await selectTab(screen, 'server')
    expect(cardTitles(screen, '.server-name')).toEqual(['db'])
  })

  it('shows a moon and 暗色 in the light theme, and a sun and 亮色 after switching', async () => {
    const screen = await mountMain(h)
    const theme = useThemeStore()
    theme.setTheme('light')
    await flushPromises()
    const button = () => screen.wrapper.find('.theme-button')
    expect(button().text()).toBe('暗色')
    expect(button().classes()).toContain('el-button--info')
    const moon = button().find('svg').html()
    await button().trigger('click')
    expect(theme.theme).toBe('dark')
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
    expect(button().text()).toBe('亮色')
    expect(button().find('svg').html()).not.toBe(moon)
  })

  it('locks without asking or saving and goes to the unlock screen', async () => {
    const screen = await mountMain(h, documentOf({ entries: TWELVE }))
    const confirm = vi.spyOn(ElMessageBox, 'confirm')
    await screen.wrapper.find('.lock-button').trigger('click')
    await flushPromises()
    expect(h.store.isUnlocked).toBe(false)
    expect(h.store.entries).toEqual([])
    expect(screen.router.currentRoute.value.path).toBe('/unlock')
    expect(h.relay.names()).toEqual(['lock_vault', 'vault_exists'])
    expect(confirm).not.toHaveBeenCalled()
  })
})

describe('cards', () => {
  const h = useVaultHarness()

  it('shows an entry: icon, title, group tag, masked password, notes only when present, creation date', async () => {
    const created = new Date(2025, 2, 7, 12).getTime()
    const screen = await mountMain(
      h,
      documentOf({
        entries: [
          entry('g', { title: 'GitHub', username: 'octo', password: 'x', group: '工作', notes: 'n1', createdAt: created }),
          entry('m', { title: 'Mail', password: 'a much longer password than eight' }),
        ],
      }),
    )
    const [first, second] = screen.wrapper.findAll('.password-card')
    expect(first!.find('.platform-icon').text()).toBe('🐙')
    expect(first!.find('.card-title .el-tag').text()).toBe('工作')
    expect(first!.findAll('.info-label').map((n) => n.text())).toEqual(['账户', '密码', '备注'])
    expect(first!.find('.card-footer').text()).toBe('2025/3/7')
    expect(second!.find('.card-title .el-tag').exists()).toBe(false)
    expect(second!.findAll('.info-label').map((n) => n.text())).toEqual(['账户', '密码'])
    for (const card of [first!, second!]) expect(card.find('.password-text').text()).toBe('••••••••')

    await second!.find('.reveal-password').trigger('click')
    expect(second!.find('.password-text').text()).toBe('a much longer password than eight')
    await second!.find('.reveal-password').trigger('click')
    expect(second!.find('.password-text').text()).toBe('••••••••')
  })

  it('shows a server: a domain row only with a domain, and a notes row only with notes', async () => {
    const screen = await mountMain(
      h,
      documentOf({ servers: [server('full', { domain: 'example.com', notes: 'n', group: 'P' }), server('bare')] }),
    )
    await selectTab(screen, 'server')
    const [full, bare] = screen.wrapper.findAll('.server-card')
    expect(full!.findAll('.info-label').map((n) => n.text())).toEqual(['IP', '域名', '账户', '密码', '备注'])
    expect(bare!.findAll('.info-label').map((n) => n.text())).toEqual(['IP', '账户', '密码'])
    expect(full!.find('.server-domain').text()).toBe('example.com')
    expect(full!.find('.card-actions').text()).toBe('一键复制全部信息')
  })

  it.each([
    ['.copy-username', 'g-user', '账户已复制到剪贴板'],
    ['.copy-password', 'g-pw', '密码已复制到剪贴板'],
  ])('copies a password entry field (%s) from the click, masked or not', async (button, text, toast) => {
    const writeText = stubClipboard()
    const screen = await mountMain(h, documentOf({ entries: [entry('g')] }))
    await screen.wrapper.find(`.password-card ${button}`).trigger('click')
    await flushPromises()
    expect(writeText).toHaveBeenCalledExactlyOnceWith(text)
    expect(screen.toasts()).toEqual([toast])
  })

  it.each([
    ['.copy-ip', '10.0.0.1', 'IP已复制到剪贴板'],
    ['.copy-domain', 'example.com', '域名已复制到剪贴板'],
    ['.copy-username', 's-user', '账户已复制到剪贴板'],
    ['.copy-password', 's-pw', '密码已复制到剪贴板'],
    ['.copy-all', '【s】\nIP: 10.0.0.1\n域名: example.com\n账户: s-user\n密码: s-pw\n', '服务器信息已全部复制到剪贴板'],
  ])('copies a server field (%s)', async (button, text, toast) => {
    const writeText = stubClipboard()
    const screen = await mountMain(h, documentOf({ servers: [server('s', { domain: 'example.com' })] }))
    await selectTab(screen, 'server')
    await screen.wrapper.find(`.server-card ${button}`).trigger('click')
    await flushPromises()
    expect(writeText).toHaveBeenCalledExactlyOnceWith(text)
    expect(screen.toasts()).toEqual([toast])
  })

  it('says 复制失败 when the clipboard refuses the write or is missing', async () => {
    stubClipboard(true)
    const screen = await mountMain(h, documentOf({ entries: [entry('g')], servers: [server('s')] }))
    await screen.wrapper.find('.copy-password').trigger('click')
    await flushPromises()
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true })
    await selectTab(screen, 'server')
    await screen.wrapper.find('.copy-all').trigger('click')
    await flushPromises()
    expect(screen.toasts()).toEqual(['复制失败', '复制失败'])
  })

  it('deletes an entry after confirmation, and nothing when cancelled', async () => {
    const screen = await mountMain(h, documentOf({ entries: [entry('a'), entry('b')] }))
    const cancel = answerConfirm(false)
    await openCardMenu(screen, 0, 'delete')
    expect(cancel).toHaveBeenCalledWith('确定删除此密码吗？', '警告', {
      confirmButtonText: '确定',
      cancelButtonText: '取消',
      type: 'warning',
    })
    expect(h.relay.names()).toEqual([])

    answerConfirm(true)
    await openCardMenu(screen, 0, 'delete')
    expect(h.store.entries.map((e) => e.id)).toEqual(['b'])
    expect(h.relay.names()).toEqual(['seal_vault'])
    expect(screen.toasts()).toEqual(['已删除'])
  })

  it('puts the kit menu in place only when the pointer enters a card or its menu button gets the focus', async () => {
    const screen = await mountMain(h, documentOf({ entries: [entry('a'), entry('b'), entry('c')] }))
    const menuOwners = () =>
      screen.wrapper
        .findAllComponents({ name: 'ElDropdown' })
        .filter((menu) => menu.element.closest('.password-card'))
        .map((menu) => menu.element.closest('.password-card')!.querySelector('.platform-name')!.textContent)
    expect(menuOwners()).toEqual([])
    await screen.wrapper.findAll('.password-card')[1]!.trigger('mouseenter')
    expect(menuOwners()).toEqual(['b'])

    // Opening it: the kit's own hover handling on its trigger.
    await screen.wrapper.findAll('.password-card')[1]!.find('.card-menu').trigger('mouseenter')
    await vi.waitFor(() => expect(document.querySelectorAll('.el-dropdown-menu__item')).toHaveLength(2))
    const items = [...document.querySelectorAll('.el-dropdown-menu__item')]
    expect(items.map((item) => item.textContent!.trim())).toEqual(['编辑', '删除'])
    expect(items[1]!.previousElementSibling!.classList.contains('el-dropdown-menu__item--divided')).toBe(true)

    const third = screen.wrapper.findAll('.password-card')[2]!
    ;(third.find('.card-menu').element as HTMLButtonElement).focus()
    await flushPromises()
    expect(menuOwners()).toEqual(['b', 'c'])
    expect(document.activeElement).toBe(third.find('.el-dropdown .card-menu').element)
  })

  it('shows no toast when a confirmed server deletion fails', async () => {
    const screen = await mountMain(h, documentOf({ servers: [server('s')] }))
    await selectTab(screen, 'server')
    h.relay.on('seal_vault', fail('No space left on device (os error 28)'))
    const confirm = answerConfirm(true)
    await openCardMenu(screen, 0, 'delete')
    expect(confirm.mock.calls[0]![0]).toBe('确定删除此服务器吗？')
    expect(h.relay.names()).toEqual(['seal_vault'])
    expect(screen.toasts()).toEqual([])
  })
})
