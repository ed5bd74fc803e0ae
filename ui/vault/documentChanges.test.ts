import { describe, expect, it } from 'vitest'
import { applyDocumentChanges } from '../testing/documentChangesReader'
import { documentChanges, heldText, utf8Length } from './documentChanges'
import {
  documentParts,
  serializeDocument,
  type KeptAsideMembers,
  type PasswordEntry,
  type ServerRecord,
  type TrashedRecord,
  type VaultDocument,
} from './vaultDocument'

// A small seeded generator, so a failing sequence can be run again.
function random(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32
  }
}

const WORDS = ['GitHub', '微信', '支付宝', 'mail', '😀 emoji', 'a"quote', 'back\\slash', 'ÿ Latin', '', 'x'.repeat(40)]

describe('utf8Length', () => {
  it.each([
    ['', 0],
    ['abc', 3],
    ['ÿ', 2],
    ['中文', 6],
    ['😀', 4],
    ['\ud800', 3], // a lone surrogate crosses as U+FFFD
    ['\udc00x\ud83d', 7],
  ])('counts %j as %i bytes, as TextEncoder writes it', (text, bytes) => {
    expect(utf8Length(text)).toBe(bytes)
    expect(new TextEncoder().encode(text).length).toBe(bytes)
  })
})

describe('document changes', () => {
  function vault(pick: () => number) {
    let id = 0
    const word = () => WORDS[Math.floor(pick() * WORDS.length)]!
    const entry = (): PasswordEntry => {
      id += 1
      return { title: word(), username: word(), password: word(), notes: word(), id: `e${id}`, createdAt: id, updatedAt: id }
    }
    const server = (): ServerRecord => {
      id += 1
      return { name: word(), ip: '10.0.0.1', domain: word(), username: 'root', password: word(), notes: '', id: `s${id}`, createdAt: id, updatedAt: id }
    }
    const document: Required<VaultDocument> = {
      entries: Array.from({ length: 20 }, entry),
      servers: Array.from({ length: 10 }, server),
      passwordGroups: ['工作'],
      serverGroups: [],
      trash: [],
      browserPairings: [],
    }
    const at = (list: readonly unknown[]) => Math.floor(pick() * list.length)
    // Each change puts new lists (and new objects for changed records) in place, as the store does.
    const changes: Array<() => void> = [
      () => (document.entries = [...document.entries, entry()]),
      () => {
        const list = [...document.servers]
        list.splice(at(list), 0, server())
        document.servers = list
      },
      () => {
        if (document.entries.length === 0) return
        const list = [...document.entries]
        const i = at(list)
        list[i] = { ...list[i]!, title: word(), updatedAt: list[i]!.updatedAt + 1 }
        document.entries = list
      },
      () => {
        if (document.entries.length === 0) return
        const list = [...document.entries]
        const [record] = list.splice(at(list), 1)
        document.entries = list
        document.trash = [...document.trash, { kind: 'entry', deletedAt: id, record: record! } as TrashedRecord]
      },
      () => {
        if (document.trash.length === 0) return
        const trash = [...document.trash]
        const [item] = trash.splice(at(trash), 1)
        document.trash = trash
        if (item!.kind === 'entry') document.entries = [item!.record, ...document.entries]
      },
      () => {
        // A move: a record taken out and put back elsewhere.
        const list = [...document.servers]
        const [record] = list.splice(at(list), 1)
        if (record) list.splice(at(list), 0, record)
        document.servers = list
      },
      () => (document.trash = []),
      () => (document.passwordGroups = [...document.passwordGroups, word() || 'g'].sort()),
      () => (document.browserPairings = pick() < 0.5 ? [] : [{ extensionKey: word(), programKey: 'p', name: word() } as never]),
    ]
    return { document, change: () => changes[Math.floor(pick() * changes.length)]!() }
  }

  it.each([1, 2, 3, 4, 5, 6, 7, 8])(
    'a random run of adds, edits, deletes, moves and trash from seed %i: each text the changes make is the serialized document',
    (seed) => {
      const pick = random(seed)
      const { document, change } = vault(pick)
      const keptAside: KeptAsideMembers = seed % 2 === 0 ? { entries: { items: [7, 'kept'] }, unknownMembers: { later: { x: '中' } } } : {}
      let text = serializeDocument(document, keptAside)
      let held = heldText(documentParts(document, keptAside).parts)
      let sentBytes = 0
      for (let step = 0; step < 60; step += 1) {
        const changes = Math.floor(pick() * 3) + 1
        for (let i = 0; i < changes; i += 1) change()
        const parts = documentParts(document, keptAside)
        const expected = serializeDocument(document, keptAside)
        const made = documentChanges(held, parts)
        const sent = JSON.stringify(made.changes)
        expect(applyDocumentChanges(text, sent, made.length), `step ${step}`).toBe(expected)
        expect(made.length).toBe(new TextEncoder().encode(expected).length)
        expect(made.held.offsets).toEqual(heldText(parts.parts).offsets)
        sentBytes += sent.length
        text = expected
        held = made.held
      }
      // Far less crosses than the whole texts would.
      expect(sentBytes).toBeLessThan(text.length * 60 * 0.3)
    },
  )

  it('an unchanged document is one run of the whole held text, and an add one run, the record, one run', () => {
    const entries = Array.from({ length: 50 }, (_, i) => ({ title: `标题 ${i}`, id: `e${i}` }) as unknown as PasswordEntry)
    const document: VaultDocument = { entries, servers: [], passwordGroups: [], serverGroups: [] }
    const held = heldText(documentParts(document).parts)
    const length = held.offsets[held.parts.length]!
    expect(documentChanges(held, documentParts(document)).changes).toEqual([[0, length]])

    const added = { title: '新', id: 'new' } as unknown as PasswordEntry
    const { changes } = documentChanges(held, documentParts({ ...document, entries: [...entries, added] }))
    const listEnd = held.offsets[held.parts.length - 8]! // after the last entry: ] , "servers": [] ... }
    expect(changes).toEqual([[0, listEnd], `,${JSON.stringify(added)}`, [listEnd, length - listEnd]])
  })

  it('changes made against another text than the held one do not fit it', () => {
    const a: VaultDocument = { entries: [{ title: '甲', id: 'a' } as unknown as PasswordEntry], servers: [], passwordGroups: [], serverGroups: [] }
    const b: VaultDocument = { ...a, passwordGroups: ['a group name long enough'] }
    const made = documentChanges(heldText(documentParts(b).parts), documentParts(b))
    expect(applyDocumentChanges(serializeDocument(a), JSON.stringify(made.changes), made.length)).toBeNull()
  })
})
