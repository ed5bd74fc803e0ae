// The main screen is a chunk of its own, with every editor, dialog, tool and
// library that only it uses. It is fetched once the first screen (setup or
// unlock) has been drawn, while the master password is typed, so that the
// unlock finds it loaded; the route waits for the same import if it has not
// finished yet.
import type { Router } from 'vue-router'
import { afterNextFrame } from '../search/frames'

export const loadMainScreen = () => import('./MainView.vue')

type IdleScheduler = (run: () => void, options: { timeout: number }) => unknown

/** Starts the main screen's import after the first screen has been drawn. */
export async function loadMainScreenSoon(router: Router): Promise<void> {
  await router.isReady()
  await afterNextFrame()
  // WebKitGTK may lack requestIdleCallback; a task after the frame does too.
  const whenIdle: IdleScheduler =
    (window as { requestIdleCallback?: IdleScheduler }).requestIdleCallback ?? ((run) => setTimeout(run, 0))
  await new Promise<void>((resolve) => whenIdle(resolve, { timeout: 200 }))
  await loadMainScreen()
}
