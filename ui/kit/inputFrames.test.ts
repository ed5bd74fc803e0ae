import { flushPromises, mount } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { keepInputFramesUnfocusable } from './inputFrames'

// Two fields and a select of the kit, the second field drawn only later.
const Form = {
  setup: () => ({ shown: ref(false), a: ref(''), b: ref(''), c: ref('') }),
  template: `<div>
    <el-input v-model="a" class="first" prefix-icon="Lock" />
    <el-select v-model="c" class="choice"><el-option label="x" value="x" /></el-select>
    <el-input v-if="shown" v-model="b" class="later" />
  </div>`,
}

const frames = () => [...document.querySelectorAll('.el-input__wrapper, .el-select__wrapper')]

describe('the kit input frames', () => {
  let stop = () => {}
  afterEach(() => {
    stop()
    document.body.innerHTML = ''
  })

  it('are not focusable, those drawn later neither, and a press on a frame keeps the field focused', async () => {
    stop = keepInputFramesUnfocusable(document)
    const wrapper = mount(Form, { attachTo: document.body, global: { plugins: [ElementPlus] } })
    await flushPromises()
    ;(wrapper.vm as unknown as { shown: boolean }).shown = true
    await nextTick()
    await flushPromises()
    expect(frames()).toHaveLength(3)
    expect(frames().filter((frame) => frame.hasAttribute('tabindex'))).toEqual([])

    const input = wrapper.find('.first input').element as HTMLInputElement
    input.focus()
    const press = (target: Element) => {
      const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true })
      target.dispatchEvent(event)
      return event.defaultPrevented
    }
    expect(press(wrapper.find('.first .el-input__prefix').element)).toBe(true)
    expect(press(input)).toBe(false)
    expect(press(document.body)).toBe(false)
    wrapper.unmount()
  })

  it('are left as the kit made them once the watch stops', async () => {
    keepInputFramesUnfocusable(document)()
    const wrapper = mount(Form, { attachTo: document.body, global: { plugins: [ElementPlus] } })
    await flushPromises()
    expect(frames().every((frame) => frame.getAttribute('tabindex') === '-1')).toBe(true)
    wrapper.unmount()
  })
})
