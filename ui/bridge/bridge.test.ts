import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { invoke, invokePadded, PADDED_CALL_MIN_LENGTH } from './bridge'
import { readCall, writeAnswer } from '../testing/bridgeWire'

interface Request {
  id: number
  name: string
  args: Record<string, unknown>
}

let requests: Request[] = []
const capture = (event: Event) => {
  requests.push(readCall((event as CustomEvent<string>).detail) as Request)
}

function reply(detail: unknown): void {
  document.dispatchEvent(new CustomEvent('lockwren-reply', { detail }))
}

async function settled(promise: Promise<unknown>): Promise<string> {
  const state = await Promise.race([
    promise.then(
      () => 'resolved',
      () => 'rejected',
    ),
    new Promise<string>((resolve) => setTimeout(() => resolve('pending'), 0)),
  ])
  return state
}

describe('invoke', () => {
  beforeEach(() => {
    requests = []
    document.addEventListener('lockwren-invoke', capture)
  })
  afterEach(() => {
    document.removeEventListener('lockwren-invoke', capture)
  })

  it('sends the name and argument object with a fresh numeric id, args defaulting to {}', () => {
    void invoke('vault_exists')
    void invoke('derive_key', { password: 'pw', salt: null })
    expect(requests).toHaveLength(2)
    const [first, second] = requests as [Request, Request]
    expect(first.name).toBe('vault_exists')
    expect(first.args).toEqual({})
    expect(second).toEqual({ id: second.id, name: 'derive_key', args: { password: 'pw', salt: null } })
    expect(typeof first.id).toBe('number')
    expect(second.id).not.toBe(first.id)
  })

  it('resolves with the value and rejects with the bare error string, matched by id', async () => {
    const saved = invoke<null>('save_vault', { data: '{}' })
    const loaded = invoke<string>('load_vault')
    const [save, load] = requests as [Request, Request]
    reply(JSON.stringify({ id: load.id, ok: false, error: 'Vault does not exist' }))
    reply(JSON.stringify({ id: save.id, ok: true, value: null }))
    await expect(saved).resolves.toBeNull()
    await expect(loaded).rejects.toBe('Vault does not exist')
  })

  it('ignores unknown ids and malformed replies', async () => {
    const pending = invoke<string[]>('derive_key', { password: 'pw' })
    const { id } = requests[0]!
    for (const detail of [
      JSON.stringify({ id: id + 1000, ok: true, value: 'other' }),
      'not json',
      '"a string"',
      JSON.stringify({ id: String(id), ok: true, value: 'string id' }),
      JSON.stringify({ id, value: 'no ok member' }),
      { id, ok: true, value: 'detail not a string' },
      undefined,
    ]) {
      reply(detail)
    }
    expect(await settled(pending)).toBe('pending')
    reply(JSON.stringify({ id, ok: true, value: ['key', 'salt'] }))
    await expect(pending).resolves.toEqual(['key', 'salt'])
  })

  it('carries a long text argument and a text result unescaped, byte for byte', async () => {
    const data = '{"notes":"第一行\n第二行 \\ \u0000"}'.padEnd(5000, ' ')
    const encrypted = invoke<string>('encrypt_data', { data, key: 'k' })
    const { id, args } = requests[0]!
    expect(args).toEqual({ data, key: 'k' })
    reply(writeAnswer({ id, ok: true, value: '\n{"id":1}\n' + data }))
    await expect(encrypted).resolves.toBe('\n{"id":1}\n' + data)
  })

  it('answers each call once: a second reply with the same id is ignored', async () => {
    const first = invoke<boolean>('vault_exists')
    const { id } = requests[0]!
    reply(JSON.stringify({ id, ok: true, value: true }))
    reply(JSON.stringify({ id, ok: false, error: 'late' }))
    await expect(first).resolves.toBe(true)
  })
})

describe('invokePadded', () => {
  beforeEach(() => {
    requests = []
    document.addEventListener('lockwren-invoke', capture)
  })
  afterEach(() => {
    document.removeEventListener('lockwren-invoke', capture)
  })

  it.each([
    ['a small secret', { password: '密码 pw', salt: null }],
    ['a long text', { name: 'a.csv', content: 'c'.repeat(3000) }],
  ])('%s: the call carries the arguments unchanged and asks the relay to pad it', (_, args) => {
    void invokePadded('some_command', args)
    const [request] = requests as [Request & { padTo?: number }]
    expect(request.args).toEqual(args)
    expect(request.padTo).toBe(PADDED_CALL_MIN_LENGTH)
  })

  it('writes no filler of its own: the call it hands the relay is small', () => {
    const details: string[] = []
    const record = (event: Event) => details.push((event as CustomEvent<string>).detail)
    document.addEventListener('lockwren-invoke', record)
    void invokePadded('derive_key', { password: 'pw', salt: null })
    document.removeEventListener('lockwren-invoke', record)
    expect(details[0]!.length).toBeLessThan(200)
  })

  it('answers as invoke does', async () => {
    const pending = invokePadded<string[]>('derive_key', { password: 'pw', salt: null })
    reply(JSON.stringify({ id: requests[0]!.id, ok: true, value: ['key', 'salt'] }))
    await expect(pending).resolves.toEqual(['key', 'salt'])
  })
})
