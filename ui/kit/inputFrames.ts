// The kit makes the frame around each of its text inputs and selects focusable
// (tabindex -1), so that a press on the frame's padding or icons moves the
// focus no further than the frame and the field does not count as left.
// Assistive technology then meets an unnamed focusable box around every
// field. Here the frames lose that tabindex, and a press in a frame outside
// its field keeps the focus where it is, which keeps the field focused the
// same way; the kit's own click handler then focuses the field.

const FRAME = '.el-input__wrapper, .el-select__wrapper'

// The frames at and under this node.
function unfocusable(node: Element | Document): void {
  if (node instanceof Element && node.matches(FRAME)) node.removeAttribute('tabindex')
  for (const frame of node.querySelectorAll(`${FRAME}[tabindex]`)) frame.removeAttribute('tabindex')
}

function keepFocus(event: MouseEvent): void {
  const target = event.target
  if (!(target instanceof Element) || target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return
  if (target.closest(FRAME)) event.preventDefault()
}

/** Watches the document from now on; returns what stops watching. */
export function keepInputFramesUnfocusable(document: Document): () => void {
  unfocusable(document)
  // A frame may get its tabindex before it joins the document, or after.
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes') {
        if (record.target instanceof Element && record.target.hasAttribute('tabindex')) unfocusable(record.target)
        continue
      }
      for (const node of record.addedNodes) {
        if (node instanceof Element) unfocusable(node)
      }
    }
  })
  observer.observe(document.documentElement, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['tabindex'],
  })
  document.addEventListener('mousedown', keepFocus, true)
  return () => {
    observer.disconnect()
    document.removeEventListener('mousedown', keepFocus, true)
  }
}
