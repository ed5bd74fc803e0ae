// A text with Chinese characters written in pinyin, in the two ways people
// type it: whole syllables (`zhaoshangyinhang`) and initials (`zsyh`). Other
// characters stay as they are but for case and accents; blanks are dropped,
// and tones, which nobody types. ü is written v, as on a keyboard.
import type { pinyin } from 'pinyin-pro'

export type PinyinConverter = typeof pinyin

export interface PinyinForms {
  /** Whole syllables and the other characters. */
  full: string
  /** 1 where a character of the text begins in `full`: a match starts only there. */
  starts: Uint8Array
  /** The initials of the syllables and the other characters. */
  initials: string
}

const HAN = /\p{Script=Han}/u
const BLANKS = /\s+/g
const MARKS = /\p{Mark}/gu

// Lower-case, blanks dropped, ü written v and tone marks taken off: `lǜ` is `lv`.
function fold(text: string): string {
  return text.replace(BLANKS, '').toLowerCase().normalize('NFD').replace(/u\u0308/g, 'v').replace(MARKS, '')
}

export function hasChinese(text: string): boolean {
  return HAN.test(text)
}

/** The forms of a text, or null when it has no Chinese character (its own text is all there is to search). */
export function pinyinForms(text: string, convert: PinyinConverter): PinyinForms | null {
  if (!hasChinese(text)) return null
  // Words decide a character's reading (银行 yin hang, 行走 xing zou), so the text goes whole.
  const parts = convert(text, { type: 'all', toneType: 'none', v: true, nonZh: 'consecutive' })
  let full = ''
  let initials = ''
  const starts: number[] = []
  for (const part of parts) {
    if (part.isZh && part.pinyin !== '') {
      starts.push(full.length)
      const syllable = part.pinyin.toLowerCase()
      full += syllable
      initials += syllable[0]
    } else {
      const kept = fold(part.origin)
      for (let i = 0; i < kept.length; i++) starts.push(full.length + i)
      full += kept
      initials += kept
    }
  }
  const flags = new Uint8Array(full.length)
  for (const start of starts) flags[start] = 1
  return { full, starts: flags, initials }
}

/** The query as the forms are compared with it; empty when nothing is left to look for. */
export function compactQuery(query: string): string {
  return fold(query)
}

/**
 * Whether the compact query is in the initials, or in the whole syllables from
 * the start of a character on: `xin` finds 微信 (wei xin), `eix` does not.
 */
export function formsMatch(forms: PinyinForms, query: string): boolean {
  if (forms.initials.includes(query)) return true
  for (let at = forms.full.indexOf(query); at !== -1; at = forms.full.indexOf(query, at + 1)) {
    if (forms.starts[at] === 1) return true
  }
  return false
}
