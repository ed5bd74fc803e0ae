// What the native side does with a save's changes (src/main/document_changes.h), for the fake
// native and the tests of the page's changes: the text they make against the held text, or null
// for changes that do not fit it.
const encoder = new TextEncoder()
const decoder = new TextDecoder('utf-8', { fatal: true })

export function applyDocumentChanges(held: string, changes: string, length: number): string | null {
  let items: unknown
  try {
    items = JSON.parse(changes)
  } catch {
    return null
  }
  if (!Array.isArray(items)) return null
  const heldBytes = encoder.encode(held)
  const pieces: Uint8Array[] = []
  for (const item of items) {
    if (typeof item === 'string') pieces.push(encoder.encode(item))
    else if (isRun(item) && item[0] + item[1] <= heldBytes.length) pieces.push(heldBytes.subarray(item[0], item[0] + item[1]))
    else return null
  }
  const total = pieces.reduce((sum, piece) => sum + piece.length, 0)
  if (total !== length) return null
  const made = new Uint8Array(total)
  pieces.reduce((at, piece) => (made.set(piece, at), at + piece.length), 0)
  try {
    return decoder.decode(made)
  } catch {
    return null
  }
}

function isRun(item: unknown): item is [number, number] {
  return Array.isArray(item) && item.length === 2 && item.every((n) => Number.isSafeInteger(n) && n >= 0)
}
