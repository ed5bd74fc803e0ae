import { describe, expect, it } from 'vitest'
import * as firstScreenIcons from './firstScreenIcons'
import * as mainScreenIcons from './mainScreenIcons'

// Every template of the screens, as written.
const templates = import.meta.glob<string>('../screens/**/*.vue', { query: '?raw', import: 'default', eager: true })

// Icons named as a text: prefix-icon="Lock", icon="Search" (not :icon="...", a bound component).
function namedIcons(files: string[]): string[] {
  const names = files.flatMap((file) => [...templates[file]!.matchAll(/(?<![:\w-])(?:prefix-icon|suffix-icon|icon)="([A-Z]\w*)"/g)].map((m) => m[1]!))
  return [...new Set(names)].sort()
}

const isMainScreen = (file: string) => file === '../screens/MainView.vue' || file.startsWith('../screens/main/')
const firstScreenFiles = Object.keys(templates).filter((file) => !isMainScreen(file))
const mainScreenFiles = Object.keys(templates).filter(isMainScreen)

describe('icons named as a text', () => {
  it('finds the screens and the names they use', () => {
    expect(firstScreenFiles).toContain('../screens/UnlockView.vue')
    expect(mainScreenFiles.length).toBeGreaterThan(10)
    expect(namedIcons(firstScreenFiles)).toContain('Lock')
    expect(namedIcons(mainScreenFiles)).toContain('Search')
  })

  it('are registered with the first screen for the setup and unlock screens', () => {
    expect(Object.keys(firstScreenIcons)).toEqual(expect.arrayContaining(namedIcons(firstScreenFiles)))
  })

  it('are registered with the first or the main screen for the main screen', () => {
    const registered = [...Object.keys(firstScreenIcons), ...Object.keys(mainScreenIcons)]
    expect(registered).toEqual(expect.arrayContaining(namedIcons(mainScreenFiles)))
  })
})
