// A save of a large vault sends only what changed: the native side holds the text it sealed last,
// and the new text goes as runs of that text's bytes ([from, count]) and the new pieces between
// them. The native side checks the changes against what it holds and refuses any that do not fit
// (the page then sends the whole text), so a fault here costs time, never a wrong file.
import type { DocumentParts } from './vaultDocument'

/** A document text that the native side holds, as the page wrote it: its parts and their byte offsets. */
export interface HeldText {
  parts: readonly string[]
  /** The UTF-8 offset of each part, then the text's length. */
  offsets: Float64Array
}

export type Change = [from: number, count: number] | string

export interface DocumentChanges {
  changes: Change[]
  /** The new text's length in UTF-8 bytes. */
  length: number
  /** The new text, held as the next changes' base once sealed. */
  held: HeldText
}

/**
 * The length of the text in UTF-8 as the bridge sends it: a lone surrogate
 * crosses as U+FFFD, three bytes.
 */
export function utf8Length(text: string): number {
  let bytes = text.length
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i)
    if (unit < 0x80) continue
    if (unit < 0x800) bytes += 1
    else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) {
      bytes += 2 // four bytes for the pair's two units
      i += 1
    } else bytes += 2
  }
  return bytes
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff
}

/** The parts as a held text, each one's length counted. */
export function heldText(parts: readonly string[]): HeldText {
  const offsets = new Float64Array(parts.length + 1)
  let at = 0
  for (let i = 0; i < parts.length; i += 1) {
    offsets[i] = at
    at += utf8Length(parts[i]!)
  }
  offsets[parts.length] = at
  return { parts, offsets }
}

// Parts shorter than this (commas, brackets, member names) are sent rather than looked for.
const LOOKED_FOR_MIN = 16
// How far past the part that followed the last one found a part is looked for in order: far
// enough to step over an edited or deleted record and its comma.
const LOOK_AHEAD = 4

/** The document's parts as changes against the held text. */
export function documentChanges(held: HeldText, document: DocumentParts): DocumentChanges {
  const { parts, fresh } = document
  const before = held.parts
  const offsets = new Float64Array(parts.length + 1)
  const changes: Change[] = []
  let index: Map<string, number> | null = null
  // The pending run of held bytes, or the pending new text: never both.
  let runFrom = -1
  let runEnd = -1
  let text = ''
  let last = -1 // the held part that the last part found was
  let at = 0

  const endRun = () => {
    if (runFrom >= 0) changes.push([runFrom, runEnd - runFrom])
    runFrom = -1
  }
  const find = (part: string, i: number): number => {
    for (let next = last + 1; next <= last + LOOK_AHEAD && next < before.length; next += 1) {
      if (before[next] === part) return next
    }
    if (part.length < LOOKED_FOR_MIN || fresh.has(i)) return -1
    index ??= partIndex(before)
    return index.get(part) ?? -1
  }

  for (let i = 0; i < parts.length; i += 1) {
    const part = parts[i]!
    offsets[i] = at
    const found = find(part, i)
    if (found < 0) {
      endRun()
      text += part
      at += utf8Length(part)
      continue
    }
    const from = held.offsets[found]!
    const count = held.offsets[found + 1]! - from
    if (runFrom < 0 || runEnd !== from) {
      endRun()
      if (text !== '') changes.push(text)
      text = ''
      runFrom = from
    }
    runEnd = from + count
    last = found
    at += count
  }
  endRun()
  if (text !== '') changes.push(text)
  offsets[parts.length] = at
  return { changes, length: at, held: { parts, offsets } }
}

function partIndex(parts: readonly string[]): Map<string, number> {
  const index = new Map<string, number>()
  for (let i = 0; i < parts.length; i += 1) {
    const part = parts[i]!
    if (part.length >= LOOKED_FOR_MIN && !index.has(part)) index.set(part, i)
  }
  return index
}
