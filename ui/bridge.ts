// Client of the native command bridge.
//
// A call is sent as a `lockwren-invoke` event whose detail is the JSON text
// {"id":N,"name":...,"args":{...}}. The native relay answers each call once
// with a `lockwren-reply` event whose detail is the JSON text
// {"id":N,"ok":true,"value":...} or {"id":N,"ok":false,"error":"..."}.

interface PendingCall {
  resolve: (value: unknown) => void
  reject: (error: string) => void
}

const pending = new Map<number, PendingCall>()
let lastId = 0

function settle(detail: unknown): void {
  if (typeof detail !== 'string') return
  let reply: unknown
  try {
    reply = JSON.parse(detail)
  } catch {
    return
  }
  if (typeof reply !== 'object' || reply === null) return
  const { id, ok, value, error } = reply as Record<string, unknown>
  if (typeof id !== 'number') return
  const call = pending.get(id)
  if (!call) return
  if (ok === true) {
    pending.delete(id)
    call.resolve(value === undefined ? null : value)
  } else if (ok === false) {
    pending.delete(id)
    call.reject(typeof error === 'string' ? error : String(error))
  }
}

document.addEventListener('lockwren-reply', (event) => {
  settle((event as CustomEvent<unknown>).detail)
})

/**
 * Runs a native command. Resolves with the command's JSON result, rejects
 * with the command's error string (a plain string, not an Error).
 */
export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const id = ++lastId
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject })
    const detail = JSON.stringify({ id, name, args })
    document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail }))
  })
}
