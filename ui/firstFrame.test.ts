import type { Router } from 'vue-router'
import { beforeEach, describe, expect, it } from 'vitest'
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
