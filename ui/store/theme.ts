import { defineStore } from 'pinia'
import { ref, watch } from 'vue'

const STORAGE_KEY = 'theme'

function applyTheme(name: string): void {
  document.documentElement.setAttribute('data-theme', name)
  localStorage.setItem(STORAGE_KEY, name)
}

// The light or dark look of the page, remembered in local storage. Any value
// other than "dark" looks light; it is still applied and stored as it is.
export const useThemeStore = defineStore('theme', () => {
  const theme = ref(localStorage.getItem(STORAGE_KEY) || 'light')

  applyTheme(theme.value)
  // Synchronous, so a switch restyles the page at once.
  watch(theme, applyTheme, { flush: 'sync' })

  function toggleTheme(): void {
    theme.value = theme.value === 'light' ? 'dark' : 'light'
  }

  function setTheme(name: string): void {
    theme.value = name
  }

  return { theme, toggleTheme, setTheme }
})
