// Waiting for the frames that draw what is in the document now.

/** Resolves once the frame that lays out and draws what is in the document now is over. */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))
}

/**
 * Resolves two frames on: the one being drawn now (the main screen's first cards) and the next,
 * so that work waiting for it runs neither before the first of them is drawn nor between the two.
 */
export function afterTwoFrames(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))))
}
