// A quick test that proves a password is not weak without the full estimate.
// The estimator scores by the cheapest way to cover the password with matches
// (a dictionary word, a keyboard run, a repeat, a date, a sequence…, or
// characters guessed one by one at 10 guesses each): l! × (product of the
// matches' guesses) + 10000^(l−1) for l matches. Weak means below 10^8 + 5.
// Three or more matches already cost 10^8, so a weak password is one or two
// matches. From 10 characters on, 10^n guesses one by one are too many for a
// single match, and two matches need one pattern of at least min(n − 5, ⌈n/2⌉)
// characters: a guessed part of a characters next to a pattern costs at least
// 2 × 10^a × 50. So a password with no pattern that long cannot be weak.
//
// Each check below finds every such pattern the estimator could find, and
// some it would not: it may send a strong password on to the full estimate,
// never a weak one past it. Passwords outside plain printable ASCII, shorter
// than 10 or longer than the estimator reads, always go on.

export interface ScreenInputs {
  /** Every dictionary word, sorted by code units. */
  words: readonly string[]
  /** The words of the dictionaries whose words the estimator also finds in runs ("onetwothree"). */
  sequenceWords: readonly string[]
  /** Letter to the texts that stand for it ("a" → ["4", "@"]). */
  l33tTable: Readonly<Record<string, readonly string[]>>
  /** Keyboard layouts: key to its neighbours, each neighbour as its unshifted and shifted character. */
  graphs: Readonly<Record<string, Readonly<Record<string, readonly (string | null)[]>>>>
  /** The estimator reads no further than this. */
  maxLength: number
}

const SHORTEST_SCREENED = 10
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/
const LONGEST_DATE = 10

/** Characters a pattern must cover before a password of this length can be weak. */
export function longestPatternOfAWeakPassword(length: number): number {
  return Math.min(length - 5, Math.ceil(length / 2))
}

// Readings of up to this many letters are looked up by a number made of their character codes:
// most readings die within a few letters, and numbers are quicker to look up than new texts.
const SHORT_BEGINNING = 4

function extendCode(code: number, letter: string): number {
  return code * 128 + letter.charCodeAt(0)
}

class WordIndex {
  private readonly shortBeginnings = new Set<number>()

  constructor(private readonly sorted: readonly string[]) {
    for (const word of sorted) {
      let code = 0
      for (let length = 1; length <= Math.min(word.length, SHORT_BEGINNING); length += 1) {
        if (word.charCodeAt(length - 1) >= 128) break
        code = extendCode(code, word[length - 1]!)
        this.shortBeginnings.add(code)
      }
    }
  }

  private lowerBound(text: string): number {
    let low = 0
    let high = this.sorted.length
    while (low < high) {
      const middle = (low + high) >>> 1
      if (this.sorted[middle]! < text) low = middle + 1
      else high = middle
    }
    return low
  }

  /** Whether some word begins with the reading, given as its text and, while short, its code. */
  begins(text: string, code: number): boolean {
    if (text.length <= SHORT_BEGINNING) return this.shortBeginnings.has(code)
    const word = this.sorted[this.lowerBound(text)]
    return word !== undefined && word.startsWith(text)
  }

  has(text: string): boolean {
    return this.sorted[this.lowerBound(text)] === text
  }
}

interface Reading {
  length: number
  letter: string
}

/** At each place, the ways the text there can be read: the character itself, or a substitution. */
function readingsOf(password: string, substitutions: ReadonlyMap<string, readonly [string, string][]>, withSubstitutions: boolean): Reading[][] {
  const lower = password.toLowerCase()
  const readings: Reading[][] = []
  for (let at = 0; at < password.length; at += 1) {
    const here: Reading[] = [{ length: 1, letter: lower[at]! }]
    if (withSubstitutions) {
      for (const [text, letter] of substitutions.get(lower[at]!) ?? []) {
        if (lower.startsWith(text, at)) here.push({ length: text.length, letter })
      }
    }
    readings.push(here)
  }
  return readings
}

/** Whether some reading from `start` covers at least `length` characters while still starting a word. */
function wordCovers(readings: readonly Reading[][], start: number, length: number, words: WordIndex): boolean {
  const visit = (at: number, read: string, code: number): boolean => {
    if (read !== '' && !words.begins(read, code)) return false
    if (at - start >= length) return true
    for (const reading of readings[at] ?? []) {
      if (visit(at + reading.length, read + reading.letter, extendCode(code, reading.letter))) return true
    }
    return false
  }
  return visit(start, '', 0)
}

/** Every [first, last] span some reading of which is a whole word. */
function wordSpans(readings: readonly Reading[][], words: WordIndex): [number, number][] {
  const spans: [number, number][] = []
  const visit = (start: number, at: number, read: string, code: number): void => {
    if (read !== '') {
      if (!words.begins(read, code)) return
      if (words.has(read)) spans.push([start, at - 1])
    }
    for (const reading of readings[at] ?? []) visit(start, at + reading.length, read + reading.letter, extendCode(code, reading.letter))
  }
  for (let start = 0; start < readings.length; start += 1) visit(start, start, '', 0)
  return spans
}

/** The longest stretch of words one after another, each at most one character after the last. */
function longestWordRun(spans: [number, number][]): number {
  spans.sort((a, b) => a[0] - b[0] || a[1] - b[1])
  const runStart: number[] = []
  let longest = 0
  spans.forEach(([first, last], index) => {
    let start = first
    for (let before = 0; before < index; before += 1) {
      const gap = first - spans[before]![1] - 1
      if (gap === 0 || gap === 1) start = Math.min(start, runStart[before]!)
    }
    runStart.push(start)
    longest = Math.max(longest, last - start + 1)
  })
  return longest
}

/** The longest run of characters of which each pair in a row is marked in the table. */
function longestRunOf(password: string, pairs: Uint8Array): number {
  let longest = password.length > 0 ? 1 : 0
  let run = longest
  for (let at = 1; at < password.length; at += 1) {
    run = pairs[password.charCodeAt(at - 1) * 128 + password.charCodeAt(at)] === 1 ? run + 1 : 1
    longest = Math.max(longest, run)
  }
  return longest
}

/** Every pair of two date characters. */
function datePairs(): Uint8Array {
  const table = new Uint8Array(128 * 128)
  const characters = [...'0123456789 /\\_.-'].map((character) => character.charCodeAt(0))
  for (const before of characters) for (const after of characters) table[before * 128 + after] = 1
  return table
}

/** The longest run of characters whose codes step by one constant amount. */
function longestEvenStep(password: string): number {
  let longest = Math.min(password.length, 2)
  let run = longest
  for (let at = 2; at < password.length; at += 1) {
    const step = password.charCodeAt(at) - password.charCodeAt(at - 1)
    run = step === password.charCodeAt(at - 1) - password.charCodeAt(at - 2) ? run + 1 : 2
    longest = Math.max(longest, run)
  }
  return longest
}

/** The longest text that is some piece written at least twice in a row. */
function longestRepeat(password: string): number {
  let longest = 0
  for (let period = 1; period * 2 <= password.length; period += 1) {
    let same = 0
    for (let at = 0; at + period < password.length; at += 1) {
      same = password[at] === password[at + period] ? same + 1 : 0
      if (same >= period) longest = Math.max(longest, same + period)
    }
  }
  return longest
}

/** Which printable characters sit next to which on a keyboard, as a table. */
function neighbourTable(graph: ScreenInputs['graphs'][string]): Uint8Array {
  const table = new Uint8Array(128 * 128)
  for (const [key, neighbours] of Object.entries(graph)) {
      for (const keys of neighbours) {
        for (const next of keys ?? '') {
        if (key.charCodeAt(0) < 128 && next.charCodeAt(0) < 128) table[key.charCodeAt(0) * 128 + next.charCodeAt(0)] = 1
      }
    }
  }
  return table
}

export type WeakScreen = (password: string) => boolean

/** A test that answers true only for passwords the estimator cannot score below 3. */
export function makeWeakScreen(inputs: ScreenInputs): WeakScreen {
  const words = new WordIndex(inputs.words)
  const sequenceWords = new WordIndex(inputs.sequenceWords)
  const keyboards = Object.values(inputs.graphs).map(neighbourTable)
  // A date is written with digits and its separators only.
  const dates = datePairs()
  // Substitutions by their first character, compared in lower case, which finds more than the estimator does.
  const substitutions = new Map<string, [string, string][]>()
  for (const [letter, texts] of Object.entries(inputs.l33tTable)) {
    for (const text of texts) {
      const lower = text.toLowerCase()
      const list = substitutions.get(lower[0]!) ?? []
      list.push([lower, letter])
      substitutions.set(lower[0]!, list)
    }
  }

  return (password) => {
    const length = password.length
    if (length < SHORTEST_SCREENED || length > inputs.maxLength || !PRINTABLE_ASCII.test(password)) return false
    const needed = longestPatternOfAWeakPassword(length)
    if (longestEvenStep(password) >= needed || longestRepeat(password) >= needed) return false
    if (needed <= LONGEST_DATE && longestRunOf(password, dates) >= needed) return false
    if (keyboards.some((neighbours) => longestRunOf(password, neighbours) >= needed)) return false

    const reversed = [...password].reverse().join('')
    const forward = readingsOf(password, substitutions, true)
    const backward = readingsOf(reversed, substitutions, false)
    for (let start = 0; start + needed <= length; start += 1) {
      if (wordCovers(forward, start, needed, words) || wordCovers(backward, start, needed, words)) return false
    }

    const spans = wordSpans(forward, sequenceWords)
    for (const [first, last] of wordSpans(backward, sequenceWords)) spans.push([length - 1 - last, length - 1 - first])
    return longestWordRun(spans) < needed
  }
}
