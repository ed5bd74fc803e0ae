// The texts of the command bridge, both ways.
//
// A call is the JSON header {"id":N,"name":...,"args":{...}}, alone or followed
// by a line break and the raw text of one argument, which the header then names
// ("text":"key") and holds as "" in its place among the arguments. The vault's
// texts of megabytes thus cross unescaped. An answer is the JSON header
// {"id":N,"ok":true,"value":...} or {"id":N,"ok":false,"error":"..."}, or, for a
// string result, {"id":N,"ok":true,"text":true}, a line break and the string.

/** Texts shorter than this go inside the header; escaping them costs nothing worth saving. */
export const RAW_TEXT_MIN = 1024

export interface Call {
  id: number
  name: string
  args: Record<string, unknown>
}

export type Answer = { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string }

// A lone surrogate has no UTF-8 form; such a text goes inside the header, where
// JSON writes it as an escape.
function isWellFormed(text: string): boolean {
  const method = (text as { isWellFormed?: () => boolean }).isWellFormed
  if (method) return method.call(text)
  return !/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(text)
}

function rawTextKey(args: Record<string, unknown>): string | null {
  let chosen: string | null = null
  let length = RAW_TEXT_MIN - 1
  for (const [key, value] of Object.entries(args)) {
    if (typeof value === 'string' && value.length > length && isWellFormed(value)) {
      chosen = key
      length = value.length
    }
  }
  return chosen
}

export function writeCall(call: Call): string {
  const key = rawTextKey(call.args)
  if (key === null) return JSON.stringify({ id: call.id, name: call.name, args: call.args })
  const text = call.args[key] as string
  const header = JSON.stringify({ id: call.id, name: call.name, args: { ...call.args, [key]: '' }, text: key })
  return header + '\n' + text
}

function parseHeader(detail: string): { header: Record<string, unknown>; text: string | null } | null {
  const end = detail.indexOf('\n')
  let header: unknown
  try {
    header = JSON.parse(end < 0 ? detail : detail.slice(0, end))
  } catch {
    return null
  }
  if (typeof header !== 'object' || header === null || Array.isArray(header)) return null
  return { header: header as Record<string, unknown>, text: end < 0 ? null : detail.slice(end + 1) }
}

/** Reads a call as the relay receives it; null when it is not one. */
export function readCall(detail: unknown): Call | null {
  if (typeof detail !== 'string') return null
  const parsed = parseHeader(detail)
  if (!parsed) return null
  const { id, name, args, text: key } = parsed.header
  if (typeof id !== 'number' || typeof name !== 'string') return null
  if (typeof args !== 'object' || args === null || Array.isArray(args)) return null
  if ((typeof key === 'string') !== (parsed.text !== null)) return null
  const readArgs = { ...(args as Record<string, unknown>) }
  if (typeof key === 'string') readArgs[key] = parsed.text
  return { id, name, args: readArgs }
}

export function writeAnswer(answer: Answer): string {
  if (answer.ok && typeof answer.value === 'string') {
    return JSON.stringify({ id: answer.id, ok: true, text: true }) + '\n' + answer.value
  }
  return JSON.stringify(answer)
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
