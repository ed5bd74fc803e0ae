import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import type { Router } from 'vue-router'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { FIRST_FRAME_ID, removeFirstFrameWhenReady } from './firstFrame'

describe('the host page first frame', () => {
  beforeEach(() => {
    document.body.innerHTML = `<div id="${FIRST_FRAME_ID}"></div><div id="app"></div>`
  })

  it('goes even when the first navigation fails, so it never covers what the page shows then', async () => {
    const router = { isReady: () => Promise.reject(new Error('guard failed')) } as unknown as Router
    await expect(removeFirstFrameWhenReady(router)).rejects.toThrow('guard failed')
    expect(document.getElementById(FIRST_FRAME_ID)).toBeNull()
    expect(document.getElementById('app')).not.toBeNull()
  })
})

describe('the theme of the first frame', () => {
  const script = readFileSync(resolve(process.cwd(), 'public/theme.js'), 'utf8')

  it.each([
    [null, false, 'light'],
    ['dark', false, 'dark'],
    ['light', true, 'light'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['sepia', true, 'sepia'],
  ])('stored %s with a dark desktop %s draws %s, as the theme store will', (stored, darkDesktop, drawn) => {
    localStorage.clear()
    if (stored !== null) localStorage.setItem('theme', stored)
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: darkDesktop && query.includes('dark') }))
    new Function(script)()
    expect(document.documentElement.getAttribute('data-theme')).toBe(drawn)
    vi.unstubAllGlobals()
  })
})
