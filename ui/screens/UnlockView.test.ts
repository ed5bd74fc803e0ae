import { Lock, Moon, Sunny } from '@element-plus/icons-vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { getActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { useThemeStore } from '../features/settings/theme'
import { fail } from '../testing/relayDouble'
import { gate, PASSWORD, useVaultHarness } from '../testing/vaultHarness'
import { afterFirstCards } from '../search/frames'
import UnlockView from './UnlockView.vue'

const Blank = { template: '<div />' }

describe('unlock screen', () => {
  const h = useVaultHarness()
  let router: Router
  let wrapper: VueWrapper
  let success: ReturnType<typeof vi.spyOn>

  beforeEach(async () => {
    localStorage.clear()
    success = vi.spyOn(ElMessage, 'success').mockImplementation(() => ({ close() {} }))
    h.native.storeVault(PASSWORD, '{"entries":[{"id":"e1","title":"t"}]}')
    router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/unlock', component: Blank },
        { path: '/vault', component: Blank },
      ],
    })
    await router.push('/unlock')
  })

  afterEach(() => {
    wrapper?.unmount()
    vi.restoreAllMocks()
  })

  function show(attachTo?: HTMLElement) {
    wrapper = mount(UnlockView, {
      attachTo,
      global: { plugins: [getActivePinia()!, router, ElementPlus], components: { Lock } },
    })
  }

  const input = () => wrapper.find('input')
  const button = () => wrapper.find('button.unlock-button')
  const alert = () => wrapper.find('.error-alert')
  const themeButton = () => wrapper.find('button.theme-toggle')

  // Also past the main screen's first cards, after which the screen shows its toast.
  async function settle() {
    await flushPromises()
    await vi.waitFor(() => expect(button().classes()).not.toContain('is-loading'))
    await afterFirstCards()
    await flushPromises()
  }

  async function attempt(password: string) {
    await input().setValue(password)
    await button().trigger('click')
    await settle()
  }

  it('puts the focus in the password field as it opens', () => {
    show(document.body)
    expect(document.activeElement).toBe(input().element)
  })

  it('shows the card, the empty field and no alert', () => {
    show()
    expect(wrapper.find('.unlock-container .unlock-card .logo-icon').text()).toBe('🔐')
    expect(wrapper.find('.logo-title').text()).toBe('Lockwren')
    expect(wrapper.find('.logo-subtitle').text()).toBe('输入主密码解锁')
    expect(wrapper.find('form.unlock-form .el-form-item__label').exists()).toBe(false)
    expect(input().attributes()).toMatchObject({ type: 'password', placeholder: '输入主密码', 'aria-label': '主密码' })
    expect(input().element.value).toBe('')
    expect(wrapper.find('.el-input--large .el-input__prefix svg').exists()).toBe(true)
    expect(alert().exists()).toBe(false)
    expect(button().text()).toBe('解锁')
    expect(button().classes()).toEqual(expect.arrayContaining(['el-button--primary', 'el-button--large']))
  })

  it('asks for the password when the field is empty, without calling any command', async () => {
    show()
    await button().trigger('click')
    await settle()
    expect(alert().text()).toBe('请输入主密码')
    expect(h.relay.calls).toEqual([])
  })

  it('opens the vault with the right password', async () => {
    show()
    await attempt(PASSWORD)
    expect(success).toHaveBeenCalledWith('解锁成功！')
    expect(router.currentRoute.value.path).toBe('/vault')
    expect(h.store.isUnlocked).toBe(true)
    expect(h.store.entryCount).toBe(1)
    expect(alert().exists()).toBe(false)
  })

  it.each([
    ['a wrong password', () => {}],
    ['a missing vault file', () => (h.native.file = null)],
    ['a damaged vault file', () => (h.native.file = '{"salt":')],
    ['a failing key derivation', () => h.relay.on('derive_key', fail('Failed to get hash'))],
  ])('after %s says "密码错误，请重试" and empties the field', async (_case, arrange) => {
    arrange()
    show()
    await attempt('not the password')
    expect(alert().text()).toBe('密码错误，请重试')
    expect(input().element.value).toBe('')
    expect(router.currentRoute.value.path).toBe('/unlock')
    expect(h.store.isUnlocked).toBe(false)
    expect(success).not.toHaveBeenCalled()
  })

  it.each([
    ['is not JSON', 'not a document'],
    ['is not an object', '[1,2]'],
  ])('with the right password, a document that %s says "密码库文件已损坏，无法读取" and writes nothing', async (_case, text) => {
    h.native.storeVault(PASSWORD, text)
    const file = h.native.file
    show()
    await attempt(PASSWORD)
    expect(alert().text()).toBe('密码库文件已损坏，无法读取')
    expect(input().element.value).toBe('')
    expect(router.currentRoute.value.path).toBe('/unlock')
    expect(h.relay.names().filter((name) => name.startsWith('seal_vault'))).toEqual([])
    expect(h.native.file).toBe(file)
  })

  it('with the right password opens a document with damaged members', async () => {
    h.native.storeVault(PASSWORD, '{"entries":[{"title":"t"},{"title":"t"}],"trash":"x"}')
    show()
    await attempt(PASSWORD)
    expect(router.currentRoute.value.path).toBe('/vault')
    expect(h.store.entryCount).toBe(2)
  })

  it('removes the alert when closed and shows it again on the next failure; typing keeps it', async () => {
    show()
    await attempt('wrong')
    await input().setValue('typing does not clear it')
    expect(alert().text()).toBe('密码错误，请重试')
    await alert().find('.el-alert__close-btn').trigger('click')
    expect(alert().exists()).toBe(false)
    await attempt('wrong again')
    expect(alert().text()).toBe('密码错误，请重试')
  })

  it('starts an attempt on the release of Enter and on a submission of the form', async () => {
    show()
    await input().setValue('wrong')
    await input().trigger('keyup', { key: 'Enter' })
    await settle()
    expect(h.relay.callsOf('derive_key')).toHaveLength(1)

    await input().setValue(PASSWORD)
    const submit = new Event('submit', { cancelable: true })
    wrapper.find('form').element.dispatchEvent(submit)
    expect(submit.defaultPrevented).toBe(true)
    await settle()
    expect(router.currentRoute.value.path).toBe('/vault')
  })

  it('makes one attempt of one press of Enter, which also submits the form', async () => {
    show()
    await input().setValue('wrong')
    await input().trigger('keydown', { key: 'Enter' })
    wrapper.find('form').element.dispatchEvent(new Event('submit', { cancelable: true }))
    await settle()
    await input().trigger('keyup', { key: 'Enter' })
    await settle()
    expect(h.relay.callsOf('derive_key')).toHaveLength(1)
    expect(alert().text()).toBe('密码错误，请重试')
  })

  it('is busy while an attempt runs: the button takes no clicks and the alert is gone', async () => {
    show()
    await attempt('wrong')
    const held = gate()
    h.relay.on('read_vault_salt', async () => {
      await held.promise
      return { ok: true, value: JSON.parse(h.native.file!).salt }
    })
    await input().setValue(PASSWORD)
    await button().trigger('click')
    await flushPromises()
    expect(button().classes()).toContain('is-loading')
    expect(button().attributes('disabled')).toBeDefined()
    expect(alert().exists()).toBe(false)
    button().element.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    held.open()
    await settle()
    expect(h.relay.callsOf('read_vault_salt')).toHaveLength(2)
    expect(success).toHaveBeenCalledTimes(1)
  })

  describe('theme button', () => {
    it.each([
      // stored theme, icon, label, theme after a click
      ['light', Moon, '暗色模式', 'dark'],
      ['dark', Sunny, '亮色模式', 'light'],
      ['sepia', Moon, '亮色模式', 'light'],
    ])('with the theme %s shows its icon and %s, and a click makes it %s', async (stored, icon, label, next) => {
      localStorage.setItem('theme', stored)
      show()
      expect(themeButton().classes()).toEqual(expect.arrayContaining(['el-button--info', 'el-button--small']))
      expect(themeButton().text()).toBe(label)
      expect(themeButton().findComponent(icon).exists()).toBe(true)
      await themeButton().trigger('click')
      expect(useThemeStore().theme).toBe(next)
      expect(document.documentElement.getAttribute('data-theme')).toBe(next)
      expect(themeButton().text()).toBe(next === 'dark' ? '亮色模式' : '暗色模式')
      expect(themeButton().findComponent(next === 'dark' ? Sunny : Moon).exists()).toBe(true)
    })
  })
})
