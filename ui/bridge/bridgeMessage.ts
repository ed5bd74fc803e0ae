// The texts of the command bridge, both ways.
//
// A call is the JSON header {"id":N,"name":...,"args":{...}}, alone or followed
// by a line break and the raw text of one argument, which the header then names
// ("text":"key") and holds as "" in its place among the arguments. The vault's
// texts of megabytes thus cross unescaped. An answer is the JSON header
// {"id":N,"ok":true,"value":...} or {"id":N,"ok":false,"error":"..."}, or, for a
// string result, {"id":N,"ok":true,"text":true}, a line break and the string.
// A call whose header names "padTo":N crosses padded to N bytes by the relay
// (relay.js), with filler that the native side skips unread.

/** Texts shorter than this go inside the header; escaping them costs nothing worth saving. */
export const RAW_TEXT_MIN = 1024

export interface Call {
  id: number
  name: string
  args: Record<string, unknown>
  padTo?: number
}

export type Answer = { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string }

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g

// Most texts hold no lone surrogate; the engine's own check says so far faster
// than a pass of the pattern over megabytes.
function hasLoneSurrogate(text: string): boolean {
  const check = (text as { isWellFormed?: () => boolean }).isWellFormed
  if (check) return !check.call(text)
  LONE_SURROGATE.lastIndex = 0
  return LONE_SURROGATE.test(text)
}

// A lone surrogate has no UTF-8 form, so the native side could not read a text
// that holds one: it goes as U+FFFD, the character a UTF-8 reader puts in its place.
function wellFormed(text: string): string {
  return hasLoneSurrogate(text) ? text.replace(LONE_SURROGATE, '\uFFFD') : text
}

function wellFormedArgs(args: Record<string, unknown>): Record<string, unknown> {
  const written: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(args)) {
    written[key] = typeof value === 'string' ? wellFormed(value) : value
  }
  return written
}

function rawTextKey(args: Record<string, unknown>): string | null {
  let chosen: string | null = null
  let length = RAW_TEXT_MIN - 1
  for (const [key, value] of Object.entries(args)) {
    if (typeof value === 'string' && value.length > length) {
      chosen = key
      length = value.length
    }
  }
  return chosen
}

/** Writes a call; every text in it is well-formed (see wellFormed). */
export function writeCall(call: Call): string {
  const args = wellFormedArgs(call.args)
  const padding = call.padTo === undefined ? {} : { padTo: call.padTo }
  const key = rawTextKey(args)
  if (key === null) return JSON.stringify({ id: call.id, name: call.name, args, ...padding })
  const text = args[key] as string
  const header = JSON.stringify({ id: call.id, name: call.name, args: { ...args, [key]: '' }, text: key, ...padding })
  return header + '\n' + text
}

function parseObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text)
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null
  } catch {
    return null
  }
}

/**
 * Splits a bridge text into its JSON header object and the raw text after the
 * first line break, if any; a header written over several lines has no text.
 */
export function parseHeader(detail: string): { header: Record<string, unknown>; text: string | null } | null {
  const end = detail.indexOf('\n')
  const header = parseObject(end < 0 ? detail : detail.slice(0, end))
  if (header) return { header, text: end < 0 ? null : detail.slice(end + 1) }
  const whole = end < 0 ? null : parseObject(detail)
  return whole ? { header: whole, text: null } : null
}

/** Reads an answer; null when the text is not one. */
export function readAnswer(detail: unknown): Answer | null {
  if (typeof detail !== 'string') return null
  const parsed = parseHeader(detail)
  if (!parsed) return null
  const { id, ok, value, error, text } = parsed.header
  if (typeof id !== 'number') return null
  if (ok === true) {
    if (text === true) return parsed.text === null ? null : { id, ok, value: parsed.text }
    return { id, ok, value: value === undefined ? null : value }
  }
  if (ok === false) return { id, ok, error: typeof error === 'string' ? error : String(error) }
  return null
}
