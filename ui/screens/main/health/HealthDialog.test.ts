import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h as render } from 'vue'
import { useHealthStore } from '../../../health/healthStore'
import type { Strength } from '../../../health/strengthEstimator'
import { documentOf, entry, server } from '../../../testing/fixtures'
import { useVaultHarness } from '../../../testing/vaultHarness'
import { provideOpenEditor, type OpenEditor } from '../editor/openEditor'
import HealthDialog from './HealthDialog.vue'
import HealthMarker from './HealthMarker.vue'

vi.mock('../../../health/strengthEstimator', () => ({
  loadEstimator: async () => (password: string): Strength =>
    password.startsWith('weak') ? { score: 1, reason: '日期' } : { score: 4 },
}))

const recent = Date.now() - 86_400_000
const DOCUMENT = documentOf({
  entries: [
    entry('e1', { title: 'Mail', password: 'weak-1', group: '工作', updatedAt: recent }),
    entry('e2', { title: 'Bank', password: 'shared', updatedAt: recent }),
  ],
  servers: [server('s1', { name: 'db', password: 'shared', updatedAt: 0 })],
})

afterEach(() => {
  document.body.innerHTML = ''
})

describe('the health report dialog', () => {
  const h = useVaultHarness()

  async function mountDialog(vaultDocument: string, openEditor: OpenEditor = () => {}) {
    await h.open(vaultDocument)
    useHealthStore().useSlices({ yieldToPage: () => Promise.resolve() })
    const Host = defineComponent(() => {
      provideOpenEditor(openEditor)
      return () => [render(HealthDialog, { ref: 'dialog' }), render(HealthMarker, { password: 'weak-1' })]
    })
    return mount(Host, { attachTo: document.body, global: { plugins: [getActivePinia()!, ElementPlus] } })
  }
  const texts = (css: string) => [...document.querySelectorAll(css)].map((el) => el.textContent?.trim())

  it("opens with Ctrl+Shift+H, counts each section, and a row opens its record's editor", async () => {
    const opened: [string, string][] = []
    const wrapper = await mountDialog(DOCUMENT, (kind, record) => opened.push([kind, record.id]))
    expect(wrapper.find('.health-marker').exists()).toBe(false)

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'H', code: 'KeyH', ctrlKey: true, shiftKey: true }))
    await vi.waitFor(() => expect(texts('.health-dialog .health-count')).toEqual(['1', '2', '1']))
    expect(texts('.health-dialog .health-title')).toEqual(['弱密码', '重复密码', '长期未更换'])
    expect(texts('.health-weak .health-name')).toEqual(['Mail'])
    expect(texts('.health-weak .health-username')).toEqual(['e1-user'])
    expect(texts('.health-weak .health-group')).toEqual(['工作'])
    expect(texts('.health-weak .health-detail')).toEqual(['日期'])
    expect(texts('.health-reused .health-name')).toEqual(['Bank', 'db'])
    expect(texts('.health-reused .health-icon')).toEqual(['🔑', '🖥️'])
    expect(texts('.health-old .health-name')).toEqual(['db'])
    expect(document.querySelector('.health-dialog')?.textContent).not.toMatch(/weak-1|shared/)
    expect(wrapper.find('.health-marker').attributes('title')).toBe('弱密码')

    document.querySelector<HTMLElement>('.health-reused .health-group-block .health-row:last-child')!.click()
    await flushPromises()
    expect(opened).toEqual([['servers', 's1']])
  })

  it('says 没有发现问题 for a vault with nothing to report, and ignores H alone', async () => {
    await mountDialog(documentOf({ entries: [entry('e1', { password: 'fine', updatedAt: recent })] }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'h', code: 'KeyH' }))
    await flushPromises()
    expect(document.querySelector('.health-dialog')).toBeNull()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'h', code: 'KeyH', ctrlKey: true, shiftKey: true }))
    await vi.waitFor(() => expect(texts('.health-dialog .health-clean')).toEqual(['没有发现问题']))
    expect(document.querySelector('.health-dialog .health-section')).toBeNull()
  })
})
