// The host page (index.html) draws the lock card's frame before the interface's
// script has run. It stays while the first navigation waits for the native
// side's answer and goes in the same task as the first screen is drawn, so the
// window never shows an empty page between the two.
import { nextTick } from 'vue'
import type { Router } from 'vue-router'

export const FIRST_FRAME_ID = 'first-frame'

/** Removes the host page's first frame once the router's first screen is in the document. */
export async function removeFirstFrameWhenReady(router: Router): Promise<void> {
  try {
    await router.isReady()
  } finally {
    // A failed first navigation takes the frame away too: whatever the page
    // shows then must not sit behind it.
    await nextTick()
    document.getElementById(FIRST_FRAME_ID)?.remove()
  }
}
