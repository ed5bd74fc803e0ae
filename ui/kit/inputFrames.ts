// The kit makes the frame around each of its text inputs and selects focusable
// (tabindex -1), so that a press on the frame's padding or icons moves the
// focus no further than the frame and the field does not count as left.
// Assistive technology then meets an unnamed focusable box around every
// field. Here the frames lose that tabindex, and a press in a frame outside
// its field keeps the focus where it is, which keeps the field focused the
// same way; the kit's own click handler then focuses the field.

const FRAME = '.el-input__wrapper, .el-select__wrapper'

function unfocusable(root: Document): void {
  for (const frame of root.querySelectorAll(`${FRAME}[tabindex]`)) frame.removeAttribute('tabindex')
}

function keepFocus(event: MouseEvent): void {
  const target = event.target
  if (!(target instanceof Element) || target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return
  if (target.closest(FRAME)) event.preventDefault()
}

/** Watches the document from now on; returns what stops watching. */
export function keepInputFramesUnfocusable(document: Document): () => void {
  unfocusable(document)
  // The kit gives a frame its tabindex once the frame is in the document, so
  // the attribute alone is watched, not every element the page draws.
  const observer = new MutationObserver((records) => {
    for (const { target } of records) {
      if (target instanceof Element && target.matches(FRAME) && target.hasAttribute('tabindex')) {
        target.removeAttribute('tabindex')
      }
    }
  })
  observer.observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['tabindex'] })
  document.addEventListener('mousedown', keepFocus, true)
  return () => {
    observer.disconnect()
    document.removeEventListener('mousedown', keepFocus, true)
  }
}
