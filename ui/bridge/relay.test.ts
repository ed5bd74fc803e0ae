import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import relaySource from './relay.js?raw'
import table from '../../tests/bridge-cases.json'
import { invoke, invokePadded, PADDED_CALL_MIN_LENGTH } from './bridge'
import { parseHeader, readAnswer } from './bridgeMessage'
import { readCall, writeAnswer } from '../testing/bridgeWire'

interface BridgeCase {
  label: string
  message: string
  call: { id: unknown; name: string; args: unknown } | null
  relay: 'forwarded' | 'rewritten' | 'refused' | 'dropped'
  sent?: string
}

const cases = table.cases as BridgeCase[]

// A call's body: `body`, then `filler` zero bytes; `message` is what the native side reads of it.
interface BodyCase {
  label: string
  message: string | null
  body: string
  filler: number
}

const bodies = table.bodies as BodyCase[]

// Where the program sends this relay's calls; the relay is given it in its slot.
const BRIDGE_URL = 'lockwren://app/bridge/00112233445566778899aabbccddeeff'
const SLOT = '@LOCKWREN_BRIDGE_URL@'

// The native side as the shared table describes it: a call it can read is
// answered under the id it read, any other message under a null id. An answer
// is the response's body; a Response stands for a failed request.
let answerNative: (message: string) => Promise<string | Response> = async () => ''
const posted: string[] = []
const requests: { url: string; init: RequestInit | undefined }[] = []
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

const realFetch = globalThis.fetch
beforeAll(() => {
  globalThis.fetch = (async (url: string, init?: RequestInit) => {
    requests.push({ url, init })
    const message = new TextDecoder().decode(init?.body as Uint8Array)
    posted.push(message)
    const answer = await answerNative(message)
    return typeof answer === 'string' ? new Response(new TextEncoder().encode(answer)) : answer
  }) as typeof fetch
  new Function(relaySource.replace(SLOT, BRIDGE_URL))()
  document.addEventListener('lockwren-reply', collect)
})

afterAll(() => {
  document.removeEventListener('lockwren-reply', collect)
  globalThis.fetch = realFetch
})

beforeEach(() => {
  posted.length = 0
  requests.length = 0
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
    answerNative = async () => answers.shift() ?? ''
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
    const failures: [string, () => Promise<string | Response>][] = [
      ['Load failed', () => Promise.reject(new TypeError('Load failed'))],
      ['not JSON', () => Promise.resolve('not JSON')],
      ['invalid command answer', () => Promise.resolve(new Response('', { status: 403 }))],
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

describe('the way to the native side', () => {
  it('sends each call to its address as the UTF-8 bytes of a POST body and reads the answer from bytes', async () => {
    const text = '{"notes":"中文 😀 \u0000"}'.padEnd(3000, ' ')
    answerNative = async () => `{"id":81,"ok":true,"text":true}\n${text}`
    const call = `{"id":81,"name":"encrypt_data","args":{"data":"","key":"密钥"},"text":"data"}\n${text}`
    send(call)
    await settle()
    expect(requests).toHaveLength(1)
    const { url, init } = requests[0]!
    expect(url).toBe(BRIDGE_URL)
    expect(init?.method).toBe('POST')
    expect(init?.body).toBeInstanceOf(Uint8Array) // bytes, never a text the program's process would hold
    expect(posted[0] === call).toBe(true) // its UTF-8 bytes read back are the call as sent
    expect(replies).toEqual([`{"id":81,"ok":true,"text":true}\n${text}`])
  })

  const bytesOf = (body: RequestInit['body']) => body as Uint8Array
  const isZeros = (bytes: Uint8Array) => bytes.every((byte) => byte === 0)

  // The bodies of the shared table that this relay makes: those of a call that asks for padding.
  it.each(bodies.filter((c) => c.message?.includes('"padTo"')).map((c) => [c.label, c] as const))(
    'pads a call that asks for it: %s',
    async (_, c) => {
      send(c.message)
      await settle()
      const body = bytesOf(requests[0]!.init?.body)
      const head = new TextEncoder().encode(c.body)
      expect(body.length).toBe(head.length + c.filler)
      expect(body.subarray(0, head.length)).toEqual(head)
      expect(isZeros(body.subarray(head.length))).toBe(true)
      expect(replies).toHaveLength(1)
    },
  )

  // The native side's reading of a body (../../src/web/bridge_message.h), as far as these tests need.
  const messageOf = (body: Uint8Array) => {
    const text = new TextDecoder().decode(body)
    const frame = /^F(\d+)\n/.exec(text)
    if (!frame) return text
    const start = frame[0].length
    return new TextDecoder().decode(body.subarray(start, start + Number(frame[1])))
  }

  it.each([
    ['a small secret', { password: '密码 pw', salt: null }, PADDED_CALL_MIN_LENGTH],
    ['a long text', { name: 'a.csv', content: '中'.repeat(3000) }, PADDED_CALL_MIN_LENGTH],
    ['a text already as long', { name: 'a.csv', content: 'x'.repeat(PADDED_CALL_MIN_LENGTH) }, PADDED_CALL_MIN_LENGTH + 200],
  ])('sends a padded call with %s as its bytes and zeros after them, and answers it as any', async (_, args, length) => {
    answerNative = async () => {
      const call = readCall(messageOf(bytesOf(requests.at(-1)!.init?.body)))
      return writeAnswer(call ? { id: call.id, ok: true, value: Object.keys(call.args) } : { id: 0, ok: false, error: 'unread' })
    }
    const answered = invokePadded<string[]>('save_file', args)
    await settle()
    const body = bytesOf(requests[0]!.init?.body)
    expect(body.length).toBeGreaterThanOrEqual(PADDED_CALL_MIN_LENGTH)
    expect(body.length).toBeLessThanOrEqual(length)
    const message = messageOf(body)
    expect(readCall(message)?.args).toEqual(args) // no argument of filler
    expect(isZeros(body.subarray(new TextEncoder().encode(message).length + 40))).toBe(true)
    await expect(answered).resolves.toEqual(Object.keys(args))
  })

  it('reads only the announced length of an answer that filler follows', async () => {
    const answer = '{"id":83,"ok":true,"text":true}\n密钥 \u0000'
    const bytes = new TextEncoder().encode(answer)
    const body = new Uint8Array(bytes.length + 65536)
    body.set(bytes)
    answerNative = async () => new Response(body, { headers: { 'Lockwren-Answer-Length': String(bytes.length) } })
    send('{"id":83,"name":"load_vault","args":{}}')
    await settle()
    expect(replies).toEqual([answer])
  })

  // The native side's large answer in parts: the first with its line, the others when asked.
  function answerInParts(answer: string, partSize: number) {
    const bytes = new TextEncoder().encode(answer)
    const partsOf = Array.from({ length: Math.ceil(bytes.length / partSize) }, (_, i) => bytes.subarray(i * partSize, (i + 1) * partSize))
    return async (message: string) => {
      const asked = /^\{"part":\[7,(\d+)\]\}$/.exec(message)
      if (asked) return new Response(partsOf[Number(asked[1])] ?? new Uint8Array())
      const line = new TextEncoder().encode(`P7,${partsOf.length},${bytes.length}\n`)
      const first = new Uint8Array(line.length + partsOf[0]!.length)
      first.set(line)
      first.set(partsOf[0]!, line.length)
      return new Response(first)
    }
  }

  it('puts a large answer together from its parts, fetched side by side, and asks nothing more', async () => {
    const answer = `{"id":84,"ok":true,"text":true}\n${'中文 notes '.repeat(400)}`
    answerNative = answerInParts(answer, 1000)
    send('{"id":84,"name":"decrypt_data","args":{"encryptedData":"e","key":"k"}}')
    await settle()
    expect(replies).toEqual([answer])
    const count = Math.ceil(new TextEncoder().encode(answer).length / 1000)
    expect(posted.slice(1)).toEqual(Array.from({ length: count - 1 }, (_, i) => `{"part":[7,${i + 1}]}`))
  })

  it.each([
    ['a part that is missing', (answer: string) => answerInParts(answer, 1000), (message: string) => message === '{"part":[7,2]}'],
    ['a first part whose line is no count', () => async () => 'P7,x,3\n{}', () => false],
  ])('answers an error for %s', async (_, native, missing) => {
    const answer = `{"id":85,"ok":true,"text":true}\n${'x'.repeat(4000)}`
    const inner = native(answer)
    answerNative = async (message) => (missing(message) ? new Response(new Uint8Array(3)) : inner(message))
    send('{"id":85,"name":"decrypt_data","args":{"encryptedData":"e","key":"k"}}')
    await settle()
    expect(replies).toEqual(['{"id":85,"ok":false,"error":"invalid command answer"}'])
  })

  it('answers nothing more for a call whose answer the program handed to the page whole, and goes on', async () => {
    answerNative = async (message) => (idOf(message) === 86 ? 'C\n' : nativeAnswerFromTable(message))
    send('{"id":86,"name":"open_vault","args":{"key":"k"}}')
    send('{"id":87,"name":"vault_exists","args":{}}')
    await settle()
    expect(posted.map(idOf)).toEqual([86, 87])
    expect(replies.map((reply) => readAnswer(reply)?.id)).toEqual([87])
    // Only the line itself says so: an answer that merely starts with it is an unreadable answer.
    answerNative = async () => 'C\nmore'
    send('{"id":88,"name":"open_vault","args":{"key":"k"}}')
    await settle()
    expect(readAnswer(replies.at(-1))).toMatchObject({ id: 88, ok: false })
  })

  it('a relay whose address was never filled in sends nothing', async () => {
    new Function(relaySource)()
    send('{"id":82,"name":"vault_exists","args":{}}')
    await settle()
    expect(posted).toHaveLength(1) // the one relay that has an address
    expect(replies).toHaveLength(1)
  })
})

function randomText(length: number, seed: number): string {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'
  let state = seed >>> 0
  let text = ''
  for (let i = 0; i < length; i += 1) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0
    text += alphabet[(state >>> 16) & 63]
  }
  return text
}

// The vault's file and its ciphertext: large texts that cross in both directions.
describe('large texts', () => {
  const cipher = randomText(70_000, 7)
  const envelope = `{"salt":"s","encryptedData":"${cipher}"}`
  const callWithText = (id: number, name: string, key: string, text: string) =>
    `{"id":${id},"name":"${name}","args":{"${key}":"","key":"k"},"text":"${key}"}\n${text}`

  it('cross whole each way: a call that holds the text of the answer before it is sent as the page wrote it', async () => {
    answerNative = async () => `{"id":1,"ok":true,"text":true}\n${envelope}`
    send('{"id":60,"name":"load_vault","args":{}}')
    await settle()
    expect(replies.length === 1 && replies[0] === `{"id":60,"ok":true,"text":true}\n${envelope}`).toBe(true)

    answerNative = async () => '{"id":1,"ok":true,"value":null}'
    for (const [id, text] of [
      [61, envelope],
      [62, `ab${envelope}中`],
      [63, cipher.slice(5, 65_005)],
    ] as const) {
      const call = callWithText(id, 'save_vault', 'data', text)
      send(call)
      await settle()
      expect(posted.at(-1) === call).toBe(true) // not toBe: a failure would print megabytes
    }
    expect(replies.slice(1)).toEqual([61, 62, 63].map((id) => `{"id":${id},"ok":true,"value":null}`))
  })

  it.each([
    ['a save, then a save', callWithText(71, 'save_vault', 'data', envelope), callWithText(72, 'save_vault', 'data', `${envelope} `)],
    ['a save, then a load', callWithText(71, 'save_vault', 'data', envelope), '{"id":72,"name":"load_vault","args":{}}'],
    ['a decryption, then a save', callWithText(71, 'decrypt_data', 'encryptedData', cipher), callWithText(72, 'save_vault', 'data', 'small')],
  ])('runs %s one at a time, in the order they were made', async (_, first, second) => {
    // The native side runs a call when it answers it, the first one slower than the second.
    const ran: unknown[] = []
    let running = 0
    answerNative = async (message) => {
      running += 1
      const { id } = JSON.parse(message.split('\n', 1)[0]!) as { id: number }
      await new Promise((resolve) => setTimeout(resolve, id === 71 ? 10 : 0))
      ran.push(id)
      running -= 1
      return `{"id":${id},"ok":true,"value":null}`
    }
    let overlapped = false
    const watch = setInterval(() => (overlapped ||= running > 1), 1)
    send(first)
    send(second)
    for (let i = 0; i < 50 && replies.length < 2; i += 1) await settle()
    clearInterval(watch)
    expect(overlapped).toBe(false)
    expect(ran).toEqual([71, 72])
    expect(replies.map(idOf)).toEqual([71, 72])
  })

  it('sends a call that runs apart beside the queue: later calls are answered before it, each under its own id', async () => {
    let release: () => void = () => {}
    const released = new Promise<void>((resolve) => (release = resolve))
    answerNative = async (message) => {
      const { id } = JSON.parse(message.split('\n', 1)[0]!) as { id: number }
      if (id === 91) await released // a long key derivation
      return `{"id":1,"ok":true,"text":true}\nanswer ${id}`
    }
    send(callWithText(91, 'read_kdbx', 'data', `${envelope} `))
    send(callWithText(92, 'save_vault', 'data', `${envelope} `))
    send('{"id":93,"name":"generate_password","args":{}}')
    for (let i = 0; i < 50 && replies.length < 2; i += 1) await settle()
    expect(posted.map(idOf)).toEqual([91, 92, 93])
    expect(posted[0] === callWithText(91, 'read_kdbx', 'data', `${envelope} `)).toBe(true)
    expect(replies).toEqual(['{"id":92,"ok":true,"text":true}\nanswer 92', '{"id":93,"ok":true,"text":true}\nanswer 93'])

    release()
    for (let i = 0; i < 50 && replies.length < 3; i += 1) await settle()
    expect(replies.at(-1)).toBe('{"id":91,"ok":true,"text":true}\nanswer 91')
  })
})
