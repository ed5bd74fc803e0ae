import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import relaySource from './relay.js?raw'
import table from '../../tests/bridge-cases.json'
import { invoke } from '../bridge'
import { parseHeader, readAnswer } from '../bridgeMessage'
import { readCall, writeAnswer } from '../testing/bridgeWire'

interface BridgeCase {
  label: string
  message: string
  call: { id: unknown; name: string; args: unknown } | null
  relay: 'forwarded' | 'rewritten' | 'refused' | 'dropped'
  sent?: string
}

const cases = table.cases as BridgeCase[]

// The native side as the shared table describes it: a call it can read is
// answered under the id it read, any other message under a null id.
let answerNative: (message: string) => Promise<unknown> = async () => ''
const posted: string[] = []
const replies: string[] = []
const collect = (event: Event) => replies.push((event as CustomEvent<string>).detail)

function nativeAnswerFromTable(message: string): string {
  const known = cases.find((c) => (c.sent ?? c.message) === message)
  const call = known ? known.call : readCall(message)
  if (!call) return JSON.stringify({ error: 'invalid command message', id: null, ok: false })
  return writeAnswer({ id: call.id as number, ok: true, value: call.name })
}

function send(detail: unknown): void {
  document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail }))
}

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setTimeout(resolve, 0))
}

const idOf = (message: string): unknown => parseHeader(message)?.header.id

beforeAll(() => {
  const channel = {
    postMessage: (message: string) => {
      posted.push(message)
      return answerNative(message)
    },
  }
  Object.assign(window, { webkit: { messageHandlers: { lockwren: channel } } })
  new Function(relaySource)()
  document.addEventListener('lockwren-reply', collect)
})

afterAll(() => {
  document.removeEventListener('lockwren-reply', collect)
  delete (window as { webkit?: unknown }).webkit
})

beforeEach(() => {
  posted.length = 0
  replies.length = 0
  answerNative = async (message) => nativeAnswerFromTable(message)
})

describe('the relay', () => {
  it.each(cases.map((c) => [c.label, c] as const))('%s', async (_, c) => {
    send(c.message)
    await settle()

    const onward = { forwarded: [c.message], rewritten: [c.sent], refused: [], dropped: [] }[c.relay]
    expect(posted).toEqual(onward)
    if (c.relay === 'forwarded' && c.call && typeof c.call.args === 'object' && !Array.isArray(c.call.args)) {
      expect(readCall(c.message)).toEqual(c.call) // the page's reader agrees with the native one
    }
    if (c.relay === 'dropped') {
      expect(replies).toEqual([])
      return
    }
    expect(replies).toHaveLength(1)
    const answer = JSON.parse(replies[0]!.split('\n', 1)[0]!) as { id: unknown; ok: boolean; error?: string }
    expect(answer.id).toBe(idOf(c.message))
    if (c.relay === 'refused' || !c.call) {
      expect(answer).toMatchObject({ ok: false, error: 'invalid command message' })
    }
  })

  it('answers under the call id whatever id the native side answered with, a text result kept raw', async () => {
    const answers = [
      '{"id":999,"ok":true,"text":true}\n{"id":1}\nraw',
      '{"ok":false,"error":"boom"}',
      '{"ok":true,"id":44,"text":true}\nas it came',
    ]
    answerNative = async () => answers.shift()
    send('{"id":41,"name":"load_vault","args":{}}')
    send('{"id":42,"name":"load_vault","args":{}}')
    send('{"id":44,"name":"load_vault","args":{}}')
    await settle()
    expect(replies).toEqual([
      '{"id":41,"ok":true,"text":true}\n{"id":1}\nraw',
      '{"id":42,"ok":false,"error":"boom"}',
      '{"ok":true,"id":44,"text":true}\nas it came',
    ])
  })

  it('answers a failed or unreadable native answer as an error under the call id', async () => {
    const failures: [string, () => Promise<unknown>][] = [
      ['handler gone', () => Promise.reject(new Error('handler gone'))],
      ['not JSON', () => Promise.resolve('not JSON')],
      ['invalid command answer', () => Promise.resolve(undefined)],
    ]
    for (const [error, native] of failures) {
      replies.length = 0
      answerNative = native
      send('{"id":43,"name":"vault_exists","args":{}}')
      await settle()
      expect(replies).toHaveLength(1)
      expect(JSON.parse(replies[0]!)).toMatchObject({ id: 43, ok: false })
      if (error !== 'not JSON') expect(JSON.parse(replies[0]!).error).toBe(error)
    }
  })

  it('ignores details that are not texts', async () => {
    for (const detail of [undefined, 5, { id: 1, name: 'vault_exists', args: {} }]) send(detail)
    await settle()
    expect(posted).toEqual([])
    expect(replies).toEqual([])
  })
})

describe('the page through the relay', () => {
  it.each([
    ['no arguments', {}],
    ['texts with quotes, line breaks and NUL', { data: '"a"\n\\b\u0000 中 😀', key: 'k' }],
    ['a long text', { data: '{"notes":"x"}'.padEnd(5000, ' '), key: 'k' }],
    ['a lone surrogate', { data: 'pass\uD800word', key: 'k\uDC00'.padEnd(2000, '.') }],
  ])('settles a call with %s', async (_, args: Record<string, unknown>) => {
    answerNative = async (message) => {
      const call = readCall(message)
      return writeAnswer(call ? { id: call.id, ok: true, value: call.args } : { id: 0, ok: false, error: 'unread' })
    }
    const echoed = await invoke<Record<string, unknown>>('encrypt_data', args)
    expect(Object.keys(echoed)).toEqual(Object.keys(args))
    expect(readAnswer(replies[0])?.ok).toBe(true)
  })
})

// Kept last: the relay then holds a text, and every later call names it.
describe('the text held with the native side', () => {
  const kept = Array.from({ length: 70_000 }, (_, i) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'[(i * 7919) % 64]).join('')
  const envelope = `{"salt":"s","encryptedData":"${kept}"}`
  const callWithText = (id: number, name: string, key: string, text: string) =>
    `{"id":${id},"name":"${name}","args":{"${key}":"","key":"k"},"text":"${key}"}\n${text}`
  const postedHeader = (i: number) => JSON.parse(posted[i]!.split('\n', 1)[0]!) as Record<string, unknown>
  const postedText = (i: number) => posted[i]!.slice(posted[i]!.indexOf('\n') + 1)
  let token = 0

  // The native side answers the first call with `kept` under a new token.
  async function holdKept(): Promise<number> {
    token += 1
    answerNative = async () => `{"id":1,"ok":true,"text":true,"kept":${token}}\n${kept}`
    send('{"id":60,"name":"load_vault","args":{}}')
    await settle()
    expect(replies.at(-1)).toBe(`{"id":60,"ok":true,"text":true}\n${kept}`)
    answerNative = async () => '{"id":1,"ok":true,"value":null}'
    posted.length = 0
    replies.length = 0
    return token
  }

  it('sends a later text that holds the kept one, or lies inside it, without it', async () => {
    const held = await holdKept()
    const cases: [string, string, unknown, string][] = [
      ['a large part of it', kept.slice(10, 66_010), [held, 10, 66_000, 0], ''],
      ['all of it inside an envelope', envelope, [held, 0, kept.length, 29], '{"salt":"s","encryptedData":""}'],
      ['all of it after a start beyond ASCII', `中${kept}`, undefined, `中${kept}`],
      ['a part too small', kept.slice(0, 65_535), undefined, kept.slice(0, 65_535)],
      ['another text', kept.split('').reverse().join(''), undefined, kept.split('').reverse().join('')],
    ]
    for (const [label, text, splice, sent] of cases) {
      posted.length = 0
      send(callWithText(61, 'save_vault', 'data', text))
      await settle()
      expect(postedHeader(0), label).toMatchObject({ id: 61, name: 'save_vault', held, text: 'data' })
      expect(postedHeader(0).splice, label).toEqual(splice)
      expect(postedText(0) === sent, label).toBe(true)
    }
    expect(replies).toEqual(cases.map(() => '{"id":61,"ok":true,"value":null}'))
  })

  it('puts an answer that crossed without the kept text back together, and keeps it in its place', async () => {
    const held = await holdKept()
    answerNative = async () =>
      `{"id":1,"ok":true,"text":true,"kept":${held + 1},"splice":[${held},0,${kept.length},29]}\n{"salt":"s","encryptedData":""}`
    send('{"id":62,"name":"load_vault","args":{}}')
    await settle()
    expect(replies).toEqual([`{"id":62,"ok":true,"text":true}\n${envelope}`])
    token = held + 1

    answerNative = async () => '{"id":1,"ok":true,"value":null}'
    send(callWithText(63, 'save_vault', 'data', `${envelope} `))
    await settle()
    expect(postedHeader(1)).toMatchObject({ held: token, splice: [token, 0, envelope.length, 0] })
    expect(postedText(1)).toBe(' ')
  })

  it('sends the call again in full when the native side no longer holds the text, and answers once', async () => {
    await holdKept()
    const call = callWithText(64, 'decrypt_data', 'encryptedData', kept)
    const answers = ['{"id":64,"ok":false,"resend":true,"error":"gone"}', '{"id":64,"ok":true,"value":"clear"}']
    answerNative = async () => answers.shift()
    send(call)
    await settle()
    expect(postedHeader(0).splice).toBeDefined()
    expect(posted[1]).toBe(call)
    expect(replies).toEqual(['{"id":64,"ok":true,"value":"clear"}'])

    answerNative = async () => '{"id":1,"ok":false,"resend":true,"error":"gone"}'
    send(call)
    await settle()
    expect(posted.slice(2)).toEqual([call])
    expect(replies.at(-1)).toBe('{"id":64,"ok":false,"error":"invalid command answer"}')
  })

  it.each([
    ['a save, then a save', callWithText(71, 'save_vault', 'data', envelope), callWithText(72, 'save_vault', 'data', `${envelope} `)],
    ['a save, then a load', callWithText(71, 'save_vault', 'data', envelope), '{"id":72,"name":"load_vault","args":{}}'],
    ['a decryption, then a save', callWithText(71, 'decrypt_data', 'encryptedData', kept), callWithText(72, 'save_vault', 'data', 'small')],
  ])('runs %s in the order they were made when the first must be sent again', async (_, first, second) => {
    await holdKept()
    // The native side runs a call when it answers it; it no longer holds the first spliced text.
    const ran: unknown[] = []
    let refusedOne = false
    answerNative = async (message) => {
      await new Promise((resolve) => setTimeout(resolve, 0))
      const { id, splice } = JSON.parse(message.split('\n', 1)[0]!) as { id: number; splice?: unknown }
      if (splice !== undefined && !refusedOne) {
        refusedOne = true
        return `{"id":${id},"ok":false,"resend":true,"error":"gone"}`
      }
      ran.push(id)
      return `{"id":${id},"ok":true,"value":null}`
    }
    send(first)
    send(second)
    for (let i = 0; i < 50 && replies.length < 2; i += 1) await settle()
    expect(refusedOne).toBe(true)
    expect(ran).toEqual([71, 72])
    expect(replies.map(idOf)).toEqual([71, 72])
  })

  it('refuses an answer whose splice does not fit the text it holds', async () => {
    const held = await holdKept()
    for (const splice of [[held + 5, 0, 1, 0], [held, 0, kept.length + 1, 0], [held, 0, 1, 9], [held, -1, 1, 0], 'x']) {
      replies.length = 0
      answerNative = async () => `{"id":1,"ok":true,"text":true,"splice":${JSON.stringify(splice)}}\nabc`
      send('{"id":65,"name":"load_vault","args":{}}')
      await settle()
      expect(replies, JSON.stringify(splice)).toEqual(['{"id":65,"ok":false,"error":"invalid command answer"}'])
    }
  })
})
