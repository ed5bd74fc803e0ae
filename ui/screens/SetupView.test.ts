import { Lock } from '@element-plus/icons-vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import ElementPlus, { ElMessage } from 'element-plus'
import { getActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { PADDED_CALL_MIN_LENGTH } from '../bridge/bridge'
import { fail } from '../testing/relayDouble'
import { gate, useVaultHarness } from '../testing/vaultHarness'
import SetupView from './SetupView.vue'

const Blank = { template: '<div />' }

describe('setup screen', () => {
  const h = useVaultHarness()
  let router: Router
  let wrapper: VueWrapper
  let success: ReturnType<typeof vi.spyOn>
  let error: ReturnType<typeof vi.spyOn>

  beforeEach(async () => {
    // The validation library reports every failed rule on the console as well.
    const warn = console.warn
    vi.spyOn(console, 'warn').mockImplementation((...args: unknown[]) => {
      if (!String(args[0]).startsWith('async-validator:')) warn(...args)
    })
    success = vi.spyOn(ElMessage, 'success').mockImplementation(() => ({ close() {} }))
    error = vi.spyOn(ElMessage, 'error').mockImplementation(() => ({ close() {} }))
    router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/', component: Blank },
        { path: '/vault', component: Blank },
      ],
    })
    await router.push('/')
    wrapper = mount(SetupView, {
      global: { plugins: [getActivePinia()!, router, ElementPlus], components: { Lock } },
    })
  })

  afterEach(() => {
    wrapper.unmount()
    vi.restoreAllMocks()
  })

  const inputs = () => wrapper.findAll('input')
  const button = () => wrapper.find('button.setup-button')

  async function type(password: string, confirmation: string) {
    await inputs()[0]!.setValue(password)
    await inputs()[1]!.setValue(confirmation)
  }

  // Form messages appear only after the kit's 100 ms debounce.
  async function messages(): Promise<[string, string]> {
    await flushPromises()
    await new Promise((resolve) => setTimeout(resolve, 150))
    const items = wrapper.findAll('.el-form-item')
    const text = (i: number) => {
      const message = items[i]!.find('.el-form-item__error')
      return message.exists() ? message.text() : ''
    }
    return [text(0), text(1)]
  }

  async function press() {
    await button().trigger('click')
    await flushPromises()
  }

  it('shows the texts of the card and the form', () => {
    expect(wrapper.find('.logo-icon').text()).toBe('🔐')
    expect(wrapper.find('.logo-title').text()).toBe('Lockwren')
    expect(wrapper.find('.logo-subtitle').text()).toBe('智能密码管理器')
    expect(wrapper.findAll('.el-form-item__label').map((l) => l.text())).toEqual(['设置主密码', '确认密码'])
    expect(wrapper.findAll('.el-form-item.is-required')).toHaveLength(2)
    expect(inputs().map((i) => [i.attributes('type'), i.attributes('placeholder')])).toEqual([
      ['password', '输入强密码（8位以上）'],
      ['password', '再次输入密码'],
    ])
    expect(wrapper.findAll('.el-input--large .el-input__prefix svg')).toHaveLength(2)
    expect(button().text()).toBe('创建密码库')
    expect(button().classes()).toEqual(expect.arrayContaining(['el-button--primary', 'el-button--large']))
  })

  it.each([
    // password, bar width, colour, label
    ['', '0%', '#F56C6C', '弱'],
    ['abcdefgh', '25%', '#F56C6C', '弱'],
    ['Abcdefgh', '50%', '#E6A23C', '中'],
    ['Abcdefgh1!', '75%', '#67C23A', '强'],
  ])('the meter follows the password %j', async (password, width, color, label) => {
    await inputs()[0]!.setValue(password)
    const fill = wrapper.find<HTMLElement>('.password-strength .strength-bar .strength-fill').element
    expect(fill.style.width).toBe(width)
    expect(fill.style.backgroundColor).toBe(color)
    expect(wrapper.find('.strength-text').text()).toBe(label)
  })

  it.each([
    // password, confirmation, messages after pressing the button
    ['', '', ['请输入主密码', '请确认密码']],
    ['short', 'short', ['密码至少8位', '']],
    ['Abcdefg', '', ['密码至少8位', '请确认密码']],
    ['abcdefgh', 'abcdefgh ', ['', '两次输入密码不一致']],
    [' abcdefgh', 'abcdefgh', ['', '两次输入密码不一致']],
    ['abcdefgh', '', ['', '请确认密码']],
    // Nothing is trimmed: spaces fill a field and count as characters.
    ['        ', '        ', ['', '']],
    ['       ', ' ', ['密码至少8位', '两次输入密码不一致']],
    // Characters, not UTF-16 code units: seven emoji are seven characters.
    ['😀😀😀😀😀😀😀', '😀😀😀😀😀😀😀', ['密码至少8位', '']],
    ['😀😀😀😀😀😀😀😀', '😀😀😀😀😀😀😀😀', ['', '']],
    ['密码密码密码密码', '密码密码密码密码', ['', '']],
  ])('%j / %j shows %j', async (password, confirmation, expected) => {
    await type(password, confirmation)
    await press()
    expect(await messages()).toEqual(expected)
    const valid = expected.every((m) => m === '')
    expect(h.relay.names()).toEqual(valid ? ['derive_key', 'seal_vault', 'set_browser_pairings'] : [])
    expect(success).toHaveBeenCalledTimes(valid ? 1 : 0)
    expect(error).not.toHaveBeenCalled()
  })

  it('names each field by its label alone and marks it required, the kit drawing its asterisk in the label', () => {
    expect(inputs().map((input) => input.attributes('aria-label'))).toEqual(['设置主密码', '确认密码'])
    expect(inputs().map((input) => input.attributes('aria-required'))).toEqual(['true', 'true'])
    expect(wrapper.findAll('.el-form-item').every((item) => item.classes('is-required'))).toBe(true)
  })

  it('puts the focus in the new master password as it opens', () => {
    const attached = mount(SetupView, {
      attachTo: document.body,
      global: { plugins: [getActivePinia()!, router, ElementPlus], components: { Lock } },
    })
    expect(document.activeElement).toBe(attached.findAll('input')[0]!.element)
    attached.unmount()
  })

  it('checks a field when it loses focus, and only that field', async () => {
    await inputs()[0]!.trigger('blur')
    expect(await messages()).toEqual(['请输入主密码', ''])
    await inputs()[0]!.setValue('abc')
    await inputs()[0]!.trigger('blur')
    expect(await messages()).toEqual(['密码至少8位', ''])
    await inputs()[1]!.setValue('abcdefgh')
    await inputs()[1]!.trigger('blur')
    expect(await messages()).toEqual(['密码至少8位', '两次输入密码不一致'])
  })

  it('rechecks the confirmation only when it loses focus again or the button is pressed', async () => {
    await type('abcdefgh', 'abcdefgh')
    await inputs()[1]!.trigger('blur')
    expect(await messages()).toEqual(['', ''])
    await inputs()[0]!.setValue('abcdefghi')
    await inputs()[0]!.trigger('blur')
    expect(await messages()).toEqual(['', ''])
    await inputs()[1]!.trigger('blur')
    expect(await messages()).toEqual(['', '两次输入密码不一致'])
  })

  it('creates the vault, says so and opens it', async () => {
    await type('Abcdefgh1!', 'Abcdefgh1!')
    await press()
    await flushPromises()
    expect(success).toHaveBeenCalledWith('密码库创建成功！')
    expect(router.currentRoute.value.path).toBe('/vault')
    expect(h.store.isUnlocked).toBe(true)
    expect(h.relay.callsOf('derive_key')[0]!.args).toEqual({ password: 'Abcdefgh1!', salt: null })
    expect(h.relay.callsOf('derive_key')[0]!.padTo).toBe(PADDED_CALL_MIN_LENGTH)
    expect(h.native.storedDocument()).toBe('{"entries":[],"servers":[],"passwordGroups":[],"serverGroups":[]}')
  })

  it.each([
    ['derive_key', 'Failed to get hash'],
    ['seal_vault', 'Permission denied (os error 13)'],
  ])('a failing %s is reported with its error and leaves the fields as they were', async (command, text) => {
    h.relay.on(command, fail(text))
    await type('Abcdefgh1!', 'Abcdefgh1!')
    await press()
    expect(error).toHaveBeenCalledWith('创建失败: ' + text)
    expect(success).not.toHaveBeenCalled()
    expect(router.currentRoute.value.path).toBe('/')
    expect(inputs().map((i) => i.element.value)).toEqual(['Abcdefgh1!', 'Abcdefgh1!'])
    expect(button().attributes('disabled')).toBeUndefined()
  })

  it('is busy while the vault is being created, and a second click has no effect', async () => {
    const held = gate()
    h.relay.on('derive_key', async (args) => {
      await held.promise
      return { ok: true, value: ['a2V5', String(args.salt ?? 'salt')] }
    })
    await type('Abcdefgh1!', 'Abcdefgh1!')
    await button().trigger('click')
    await vi.waitFor(() => expect(h.relay.names()).toEqual(['derive_key']))
    expect(button().classes()).toContain('is-loading')
    expect(button().attributes('disabled')).toBeDefined()
    // Past the test kit's own check for disabled elements, as a real click would be.
    button().element.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    await flushPromises()
    expect(h.relay.names()).toEqual(['derive_key'])
    held.open()
    await flushPromises()
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/vault'))
    expect(h.relay.callsOf('derive_key')).toHaveLength(1)
    expect(success).toHaveBeenCalledTimes(1)
    expect(button().classes()).not.toContain('is-loading')
  })

  it('does not create the vault on Enter or a submission of the form', async () => {
    await type('Abcdefgh1!', 'Abcdefgh1!')
    await inputs()[1]!.trigger('keydown', { key: 'Enter' })
    await inputs()[1]!.trigger('keyup', { key: 'Enter' })
    const submit = new Event('submit', { cancelable: true })
    wrapper.find('form').element.dispatchEvent(submit)
    await flushPromises()
    expect(submit.defaultPrevented).toBe(true)
    expect(h.relay.calls).toEqual([])
  })
})
