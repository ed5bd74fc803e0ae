// The native side's half of the bridge texts (see ../bridgeMessage.ts), for
// tests that stand in for the relay and the native side.

import { parseHeader, type Answer, type Call } from '../bridge/bridgeMessage'

/** Reads a call as the relay receives it; null when it is not one. */
export function readCall(detail: unknown): Call | null {
  if (typeof detail !== 'string') return null
  const parsed = parseHeader(detail)
  if (!parsed) return null
  const { id, name, args, text: key, padTo } = parsed.header
  if (typeof id !== 'number' || typeof name !== 'string') return null
  if (typeof args !== 'object' || args === null || Array.isArray(args)) return null
  if ((typeof key === 'string') !== (parsed.text !== null)) return null
  const readArgs = { ...(args as Record<string, unknown>) }
  if (typeof key === 'string') readArgs[key] = parsed.text
  return typeof padTo === 'number' ? { id, name, args: readArgs, padTo } : { id, name, args: readArgs }
}

export function writeAnswer(answer: Answer): string {
  if (answer.ok && typeof answer.value === 'string') {
    return JSON.stringify({ id: answer.id, ok: true, text: true }) + '\n' + answer.value
  }
  return JSON.stringify(answer)
}
