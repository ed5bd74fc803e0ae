// Waiting for the frames that draw what is in the document now.

/** Resolves once the frame that lays out and draws what is in the document now is over. */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
}

/**
 * Resolves two frames on: the one being drawn now (the main screen's first cards) and the next,
 * so that work waiting for it runs neither before the first of them is drawn nor between the two.
 * With `limitMs`, resolves after that long at the latest: a window out of sight may draw no frames.
 */
export function afterTwoFrames(limitMs?: number): Promise<void> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)))
    if (limitMs !== undefined) setTimeout(resolve, limitMs)
  })
}

// The longest that what follows an unlock waits for the main screen's first cards to be drawn.
const FIRST_CARDS_WAIT_LIMIT_MS = 200

/**
 * Resolves once the main screen's first cards, about to be drawn after an unlock, are on the
 * screen (two frames on), or after a moment in a window out of sight.
 */
export function afterFirstCards(): Promise<void> {
  return afterTwoFrames(FIRST_CARDS_WAIT_LIMIT_MS)
}
