import { describe, expect, it } from 'vitest'
import { fail } from '../testing/relayDouble'
import { gate, useVaultHarness, type VaultHarness } from '../testing/vaultHarness'
import { serializeDocument } from './vaultDocument'

const DOCUMENT = JSON.stringify({
  entries: Array.from({ length: 30 }, (_, i) => ({ title: `条目 ${i} 😀`, username: 'u', password: `p${i}`, notes: '', id: `e${i}` })),
  servers: Array.from({ length: 5 }, (_, i) => ({ name: `服务器 ${i}`, ip: '10.0.0.1', domain: '', username: 'root', password: 'p', notes: '', id: `s${i}` })),
  passwordGroups: ['工作'],
  serverGroups: [],
  later: { kept: '未知' },
})

// What a whole save would write now (the store's groups are sorted once a save is written).
function storeText(h: VaultHarness): string {
  const { entries, servers, passwordGroups, serverGroups, trash } = h.store
  return serializeDocument(
    { entries, servers, passwordGroups, serverGroups, trash, browserPairings: [] },
    { unknownMembers: { later: { kept: '未知' } } },
  )
}

describe('saves as changes', () => {
  const h = useVaultHarness()

  it('a random run of operations: after each one the file holds what a whole save writes, and the saves after the first send changes', async () => {
    await h.open(DOCUMENT)
    let seed = 7
    const pick = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31
      return seed % n
    }
    const some = <T>(list: readonly T[]) => list[pick(list.length)]
    const operations = [
      () => h.store.addEntry({ title: `新 ${pick(100)}`, username: 'n', password: '密码', notes: '' }),
      () => h.store.addServer({ name: 'new', ip: '1.1.1.1', domain: '', username: 'r', password: 'p', notes: '' }),
      async () => {
        const entry = some(h.store.entries)
        if (entry) await h.store.updateEntry(entry.id, { notes: `改 ${pick(100)}` })
      },
      async () => {
        const entry = some(h.store.entries)
        if (entry) await h.store.deleteEntry(entry.id)
      },
      async () => {
        const server = some(h.store.servers)
        if (server) await h.store.deleteServer(server.id)
      },
      async () => {
        const item = some(h.store.trash)
        if (item) await h.store.restoreFromTrash(item)
      },
      async () => {
        const item = some(h.store.trash)
        if (item) await h.store.purgeFromTrash(item)
      },
    ]
    for (let step = 0; step < 80; step += 1) {
      await operations[pick(operations.length)]!()
      expect(h.native.storedDocument(), `step ${step}`).toBe(storeText(h))
    }
    await h.store.emptyTrash()
    expect(h.native.storedDocument()).toBe(storeText(h))
    const names = h.relay.names().filter((name) => name.startsWith('seal_vault'))
    expect(names[0]).toBe('seal_vault')
    expect(names.slice(1).every((name) => name === 'seal_vault_changes')).toBe(true)
  })

  it('a save whose changes the native side refuses is sent whole, and the next goes as changes again', async () => {
    await h.open(DOCUMENT)
    await h.store.deleteEntry('e1')
    h.native.held = null // as after a fault: the native side holds nothing
    await h.store.deleteEntry('e2')
    await h.store.deleteEntry('e3')
    expect(h.relay.names()).toEqual(['seal_vault', 'seal_vault_changes', 'seal_vault', 'seal_vault_changes'])
    expect(h.native.storedDocument()).toBe(storeText(h))
  })

  it('overlapping saves after a failed one: the later changes are refused, go whole, and the file holds the last', async () => {
    await h.open(DOCUMENT)
    await h.store.deleteEntry('e0')
    const held = gate()
    let seals = 0
    h.relay.on('seal_vault', async (args) => {
      seals += 1
      if (seals === 1) {
        await held.promise
        return fail('No space left on device (os error 28)')
      }
      return h.native.sealVault(args)
    })
    const failing = h.store.deleteEntry('e1').catch((error: unknown) => error)
    const later = h.store.deleteEntry('e2')
    held.open()
    expect(await failing).toBe('No space left on device (os error 28)')
    await later
    // The failed delete was taken back in memory; the later save wrote its own snapshot whole.
    expect(h.store.entries.map((e) => e.id).slice(0, 2)).toEqual(['e1', 'e3'])
    expect(h.relay.names().slice(-3)).toEqual(['seal_vault_changes', 'seal_vault_changes', 'seal_vault'])
    expect(JSON.parse(h.native.storedDocument()).entries.map((e: { id: string }) => e.id).slice(0, 1)).toEqual(['e3'])
    await h.store.deleteEntry('e3')
    expect(h.native.storedDocument()).toBe(storeText(h))
    expect(h.relay.names().at(-1)).toBe('seal_vault_changes')
  })

  it('a lock lets the held text go on both sides: the first save after the next unlock is whole', async () => {
    await h.open(DOCUMENT)
    await h.store.deleteEntry('e0')
    h.store.lockVault()
    expect(h.native.held).toBeNull()
    await h.store.unlockVault('correct horse 电池')
    h.relay.clearCalls()
    await h.store.deleteEntry('e1')
    expect(h.relay.names()).toEqual(['seal_vault'])
    expect(h.native.storedDocument()).toBe(storeText(h))
  })
})
