// Stand-in for the native relay in tests: records every command call and
// answers it from a script of handlers, asynchronously, the way the real
// relay does.

import { PADDED_CALL_MIN_LENGTH } from '../bridge/bridge'
import type { Answer } from '../bridge/bridgeMessage'
import { readCall, writeAnswer } from './bridgeWire'

export type Reply = { ok: true; value: unknown } | { ok: false; error: string }
export type Handler = (args: Record<string, unknown>) => Reply | Promise<Reply>

export interface RecordedCall {
  name: string
  args: Record<string, unknown>
  /** The argument object exactly as it was sent, member order included. */
  argsText: string
  /** The length that the call asked the relay to pad it to (invokePadded), if any. */
  padTo?: number
}

export const ok = (value: unknown = null): Reply => ({ ok: true, value })
export const fail = (error: string): Reply => ({ ok: false, error })

export class RelayDouble {
  readonly calls: RecordedCall[] = []
  private readonly handlers = new Map<string, Handler>()
  private readonly listener = (event: Event) => this.receive((event as CustomEvent<string>).detail)

  install(): this {
    document.addEventListener('lockwren-invoke', this.listener)
    return this
  }

  uninstall(): void {
    document.removeEventListener('lockwren-invoke', this.listener)
  }

  /** Sets how a command answers: a fixed reply or a function of its arguments. */
  on(name: string, reply: Reply | Handler): this {
    this.handlers.set(name, typeof reply === 'function' ? reply : () => reply)
    return this
  }

  /** Answers as `name`'s handler does now, without recording a call. */
  async answerAs(name: string, args: Record<string, unknown>): Promise<Reply> {
    const handler = this.handlers.get(name)
    return handler ? handler(args) : fail(`command ${name} not found`)
  }

  names(): string[] {
    return this.calls.map((call) => call.name)
  }

  callsOf(name: string): RecordedCall[] {
    return this.calls.filter((call) => call.name === name)
  }

  /** The names of the calls padded as invokePadded pads them, in order. */
  paddedNames(): string[] {
    return this.calls.filter((call) => call.padTo === PADDED_CALL_MIN_LENGTH).map((call) => call.name)
  }

  clearCalls(): void {
    this.calls.length = 0
  }

  private async receive(detail: string): Promise<void> {
    const request = readCall(detail)
    if (!request) throw new Error(`not a call: ${detail.slice(0, 200)}`)
    const argsText = JSON.stringify(request.args)
    const padding = request.padTo === undefined ? {} : { padTo: request.padTo }
    this.calls.push({ name: request.name, args: request.args, argsText, ...padding })
    const handler = this.handlers.get(request.name)
    const reply = handler ? await handler(request.args) : fail(`command ${request.name} not found`)
    const answer: Answer = reply.ok
      ? { id: request.id, ok: true, value: reply.value }
      : { id: request.id, ok: false, error: reply.error }
    await Promise.resolve()
    document.dispatchEvent(new CustomEvent('lockwren-reply', { detail: writeAnswer(answer) }))
  }
}
