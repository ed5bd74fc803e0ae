// Client of the native command bridge.
//
// A call goes out as a `lockwren-invoke` event and its answer comes back as a
// `lockwren-reply` event; both details are texts as bridge/bridgeMessage.ts writes them.

import { readAnswer, writeCall } from './bridgeMessage'

interface PendingCall {
  resolve: (value: unknown) => void
  reject: (error: string) => void
}

const pending = new Map<number, PendingCall>()
let lastId = 0

function settle(detail: unknown): void {
  const answer = readAnswer(detail)
  if (!answer) return
  const call = pending.get(answer.id)
  if (!call) return
  pending.delete(answer.id)
  if (answer.ok) call.resolve(answer.value)
  else call.reject(answer.error)
}

document.addEventListener('lockwren-reply', (event) => {
  settle((event as CustomEvent<unknown>).detail)
})

function send<T>(name: string, args: Record<string, unknown>, padTo?: number): Promise<T> {
  const id = ++lastId
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject })
    const detail = writeCall({ id, name, args, padTo })
    document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail }))
  })
}

/**
 * Runs a native command. Resolves with the command's JSON result, rejects
 * with the command's error string (a plain string, not an Error).
 */
export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return send<T>(name, args)
}

// WebKit copies a call's bytes into buffers of its own allocator in the
// program's process and frees them without wiping them; a small buffer's slot
// may then keep its bytes for as long as nothing of its size is allocated
// again, while a large buffer gets pages of its own, which go back to the
// system when it is freed. A call that holds a secret in the clear (the master
// password, a key, the vault's document, an export) therefore crosses with
// filler up to this many bytes in all: the relay appends zeros after the
// call's bytes, which the native side skips unread, so the filler is never a
// script string, an argument or a copy of ours. The size is measured
// (bench/padding-probe.mjs): calls of about 2 KB stay behind, and so do exports
// of 64 to 600 KB; a small call padded to 64 KiB or more and calls of 768 KB
// or more did not; this is over three times the largest that stayed.
export const PADDED_CALL_MIN_LENGTH = 2 * 1024 * 1024

/** Runs a native command as invoke does, its call padded (see above). */
export function invokePadded<T>(name: string, args: Record<string, unknown>): Promise<T> {
  return send<T>(name, args, PADDED_CALL_MIN_LENGTH)
}
