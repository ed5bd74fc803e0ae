import { afterEach, describe, expect, it, vi } from 'vitest'
import { documentOf, entry, server } from '../testing/fixtures'
import { fail } from '../testing/relayDouble'
import { PASSWORD, useVaultHarness } from '../testing/vaultHarness'
import { matchesQuery } from '../search/textSearch'
import { TRASH_KEPT_MS } from './vaultTrash'

const DOCUMENT = documentOf({
  entries: [entry('e1', { group: '工作' }), entry('e2'), entry('e3', { group: '工作' })],
  servers: [server('s1', { group: '生产' }), server('s2')],
  passwordGroups: ['工作'],
  serverGroups: ['生产'],
})

afterEach(() => {
  vi.restoreAllMocks()
})

describe('the trash', () => {
  const h = useVaultHarness()
  const ids = (records: readonly { id: string }[]) => records.map((record) => record.id)
  const saved = () => JSON.parse(h.native.storedDocument())

  it('a deleted record goes to the trash whole; undo puts it back in its place and group, same id', async () => {
    await h.open(DOCUMENT)
    vi.spyOn(Date, 'now').mockReturnValue(1234)
    const deletion = await h.store.deleteEntry('e1')
    expect(ids(h.store.entries)).toEqual(['e2', 'e3'])
    expect(h.store.entryCount).toBe(2)
    expect(h.store.searchEntries('e1')).toEqual([])
    expect(saved().trash).toEqual([{ kind: 'entry', deletedAt: 1234, record: entry('e1', { group: '工作' }) }])

    // The group went away meanwhile: the undo makes it again.
    await h.store.deletePasswordGroup('工作')
    await h.store.undoDelete(deletion)
    expect(h.store.entries).toEqual([entry('e1', { group: '工作' }), entry('e2')])
    expect(h.store.passwordGroups).toEqual(['工作'])
    expect(saved().entries[0]).toEqual(entry('e1', { group: '工作' }))
    expect(saved().trash.map((t: { record: { id: string } }) => t.record.id)).toEqual(['e3'])
  })

  it('deleting a group trashes each of its records still naming it; undo brings back the group and the places', async () => {
    await h.open(DOCUMENT)
    const deletion = await h.store.deletePasswordGroup('工作')
    expect(h.store.trash.map((t) => [t.kind, t.record.id, t.record.group])).toEqual([
      ['entry', 'e1', '工作'],
      ['entry', 'e3', '工作'],
    ])
    await h.store.addEntry({ title: 'later', username: 'u', password: 'p', notes: '' })
    await h.store.undoDelete(deletion)
    expect(ids(h.store.entries)).toEqual(['e1', 'e2', 'e3', expect.any(String)])
    expect(h.store.passwordGroups).toEqual(['工作'])
    expect(h.store.trash).toEqual([])
    expect('trash' in saved()).toBe(false)
  })

  it('an undo after the record was restored, or purged, changes nothing', async () => {
    await h.open(DOCUMENT)
    const deletion = await h.store.deleteServer('s2')
    await h.store.restoreFromTrash(h.store.trash[0]!)
    h.relay.clearCalls()
    await h.store.undoDelete(deletion)
    expect(ids(h.store.servers)).toEqual(['s1', 's2'])
    expect(h.relay.calls).toEqual([])
  })

  it('restore puts a record at the end of its list and makes its group again; purge and empty remove for good', async () => {
    await h.open(DOCUMENT)
    await h.store.deleteServerGroup('生产')
    await h.store.deleteEntry('e2')
    await h.store.deleteServer('s2')
    const [s1, e2, s2] = h.store.trash
    await h.store.restoreFromTrash(s1!)
    expect(ids(h.store.servers)).toEqual(['s1'])
    expect(h.store.serverGroups).toEqual(['生产'])
    await h.store.purgeFromTrash(e2!)
    expect(h.store.trash).toEqual([s2])
    await h.store.emptyTrash()
    expect(h.store.trash).toEqual([])
    expect(saved()).toEqual(
      JSON.parse(
        documentOf({
          entries: [entry('e1', { group: '工作' }), entry('e3', { group: '工作' })],
          servers: [server('s1', { group: '生产' })],
          passwordGroups: ['工作'],
          serverGroups: ['生产'],
        }),
      ),
    )
  })

  it('a record deleted for good is emptied where the page still holds it, and the search forgets it', async () => {
    await h.open(
      documentOf({
        entries: [
          entry('e1', { title: 'Purged', history: [{ password: 'old-secret', changedAt: 1 }], otp: 'otpauth://totp/x?secret=ABC' }),
          entry('e2', { title: 'Emptied' }),
          entry('e3', { title: 'Restored' }),
        ],
      }),
    )
    expect(h.store.searchEntries('purged')).toHaveLength(1)
    const [first, second, third] = [await h.store.deleteEntry('e1'), await h.store.deleteEntry('e2'), await h.store.deleteEntry('e3')]
    const record = (deletion: typeof first) => deletion.moved[0]!.trashed.record as unknown as Record<string, unknown>
    await h.store.purgeFromTrash(first.moved[0]!.trashed)
    expect(record(first)).toEqual({ title: '', username: '', password: '', notes: '', id: '', createdAt: 0, updatedAt: 0, history: [], otp: '' })
    expect(matchesQuery(record(first), 'purged', { lowered: ['title'] })).toBe(false)
    expect(record(second).title).toBe('Emptied')

    // A record put back before the trash is emptied keeps everything.
    await h.store.undoDelete(third)
    await h.store.emptyTrash()
    expect(record(second).password).toBe('')
    expect(h.store.entries).toEqual([entry('e3', { title: 'Restored' })])
    expect(record(third)).toBe(h.store.entries[0])
  })

  it('a purge whose save fails puts the record back untouched', async () => {
    await h.open(DOCUMENT)
    await h.store.deleteEntry('e2')
    const trashed = h.store.trash[0]!
    h.relay.on('seal_vault', fail('disk full'))
    await expect(h.store.purgeFromTrash(trashed)).rejects.toThrow('disk full')
    expect(h.store.trash).toEqual([trashed])
    expect(trashed.record).toEqual(entry('e2'))
  })

  it('records deleted longer ago than the kept time are gone at unlock and from the next save', async () => {
    const now = 100 * TRASH_KEPT_MS
    vi.spyOn(Date, 'now').mockReturnValue(now)
    const trashed = (id: string, age: number) => ({ kind: 'entry', deletedAt: now - age, record: entry(id) })
    await h.open(
      JSON.stringify({
        ...JSON.parse(documentOf({})),
        trash: [trashed('old', TRASH_KEPT_MS), trashed('young', TRASH_KEPT_MS - 1), trashed('new', 0)],
      }),
    )
    expect(h.store.trash.map((t) => t.record.id)).toEqual(['young', 'new'])
    await h.store.saveEntries()
    expect(saved().trash.map((t: { record: { id: string } }) => t.record.id)).toEqual(['young', 'new'])
  })

  it('the trash survives a lock, and a change of the master password', async () => {
    await h.open(DOCUMENT)
    await h.store.deleteEntry('e2')
    await h.store.changeMasterPassword(PASSWORD, 'new password')
    h.store.lockVault()
    expect(h.store.trash).toEqual([])
    await h.store.unlockVault('new password')
    expect(h.store.trash.map((t) => t.record)).toEqual([entry('e2')])
  })
})

describe('password history', () => {
  const h = useVaultHarness()

  it('an edit that changes the password puts the old one first with the time of the change, at most ten', async () => {
    await h.open(documentOf({ entries: [entry('e1', { password: 'p0' })] }))
    const now = vi.spyOn(Date, 'now')
    for (let i = 1; i <= 11; i += 1) {
      now.mockReturnValue(1000 + i)
      await h.store.updateEntry('e1', { password: `p${i}` })
    }
    const history = h.store.entries[0]!.history as Array<{ password: string; changedAt: number }>
    expect(history).toHaveLength(10)
    expect(history[0]).toEqual({ password: 'p10', changedAt: 1011 })
    expect(history[9]).toEqual({ password: 'p1', changedAt: 1002 })
    expect(JSON.parse(h.native.storedDocument()).entries[0].history).toEqual(history)
  })

  it('an edit that keeps the password adds no history; clearing removes the member and keeps the edit time', async () => {
    await h.open(documentOf({ servers: [server('s1')] }))
    await h.store.updateServer('s1', { name: 'renamed', password: 's1-pw' })
    expect('history' in h.store.servers[0]!).toBe(false)
    await h.store.updateServer('s1', { password: 'new' })
    const changed = h.store.servers[0]!
    expect(changed.history).toEqual([{ password: 's1-pw', changedAt: changed.updatedAt }])
    const cleared = await h.store.clearServerHistory('s1')
    expect(cleared).toEqual({ ...changed, history: undefined })
    expect('history' in cleared).toBe(false)
    expect(h.store.servers[0]).toBe(cleared)
    expect('history' in JSON.parse(h.native.storedDocument()).servers[0]).toBe(false)
  })
})
