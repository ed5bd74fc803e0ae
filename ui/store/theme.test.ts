import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useThemeStore } from './theme'

const attribute = () => document.documentElement.getAttribute('data-theme')

describe('theme store', () => {
  beforeEach(() => {
    localStorage.clear()
    document.documentElement.removeAttribute('data-theme')
    setActivePinia(createPinia())
  })
  afterEach(() => {
    vi.restoreAllMocks()
  })

  it.each([
    ['nothing stored', null, 'light'],
    ['an empty value', '', 'light'],
    ['dark', 'dark', 'dark'],
    ['light', 'light', 'light'],
    ['an unknown value', 'sepia', 'sepia'],
  ])('with %s, starts as %j and applies it at once', (_, stored, expected) => {
    if (stored !== null) localStorage.setItem('theme', stored)
    const store = useThemeStore()
    expect(store.theme).toBe(expected)
    expect(attribute()).toBe(expected)
    expect(localStorage.getItem('theme')).toBe(expected)
  })

  it('toggles light and dark and applies each change immediately', () => {
    const store = useThemeStore()
    store.toggleTheme()
    expect([store.theme, attribute(), localStorage.getItem('theme')]).toEqual(['dark', 'dark', 'dark'])
    store.toggleTheme()
    expect([store.theme, attribute(), localStorage.getItem('theme')]).toEqual(['light', 'light', 'light'])
  })

  it('toggles an unknown value to light', () => {
    localStorage.setItem('theme', 'sepia')
    const store = useThemeStore()
    store.toggleTheme()
    expect([store.theme, attribute(), localStorage.getItem('theme')]).toEqual(['light', 'light', 'light'])
  })

  it('setTheme takes any name unchecked, and applies nothing when the name is unchanged', () => {
    const store = useThemeStore()
    store.setTheme('dark')
    expect(attribute()).toBe('dark')
    store.setTheme('high-contrast')
    expect([attribute(), localStorage.getItem('theme')]).toEqual(['high-contrast', 'high-contrast'])

    const write = vi.spyOn(Storage.prototype, 'setItem')
    store.setTheme('high-contrast')
    expect(write).not.toHaveBeenCalled()
  })
})
