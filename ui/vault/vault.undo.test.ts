import { describe, expect, it } from 'vitest'
import { fail, type Handler } from '../testing/relayDouble'
import { gate, useVaultHarness } from '../testing/vaultHarness'

type Store = ReturnType<typeof useVaultHarness>['store']

const DENIED = 'Permission denied (os error 13)'
// Deleted a day ago: kept at unlock.
const DELETED_AT = Date.now() - 24 * 60 * 60 * 1000
const DOCUMENT =
  '{"entries":[{"title":"a","group":"工作","id":"e1"},{"title":"b","password":"b2","id":"e2",' +
  '"history":[{"password":"b1","changedAt":1}]},{"title":"c","group":"工作","id":"e3"}],' +
  '"servers":[{"name":"x","group":"生产","id":"s1"},{"name":"y","password":"y2","id":"s2",' +
  '"history":[{"password":"y1","changedAt":1}]}],' +
  '"passwordGroups":["个人","工作"],"serverGroups":["生产"],' +
  `"trash":[{"kind":"entry","deletedAt":${DELETED_AT},"record":{"title":"t","group":"旧组","id":"t1"}},` +
  `{"kind":"server","deletedAt":${DELETED_AT + 1},"record":{"name":"old","group":"旧机房","id":"t2"}}]}`
const NEW_SERVER = { name: 'z', ip: '10.0.0.9', domain: '', username: 'root', password: 'pw', notes: '' }

// Everything the screens can see of the four lists and the trash.
function lists(store: Store) {
  return JSON.parse(
    JSON.stringify({
      entries: store.entries,
      servers: store.servers,
      passwordGroups: store.passwordGroups,
      serverGroups: store.serverGroups,
      trash: store.trash,
    }),
  )
}

function withSortedGroups(document: { passwordGroups: string[]; serverGroups: string[]; trash?: unknown[] }) {
  return {
    ...document,
    passwordGroups: [...document.passwordGroups].sort(),
    serverGroups: [...document.serverGroups].sort(),
    trash: document.trash ?? [],
  }
}

describe('a save that fails takes back its own change', () => {
  const h = useVaultHarness()

  const savesFail = () => h.relay.on('seal_vault', fail(DENIED))
  const savesWork = () =>
    h.relay.on('seal_vault', (args) => {
      return h.native.sealVault(args)
    })

  it.each([
    ['addEntry', (s: Store) => s.addEntry({ title: 'new', username: 'u', password: 'p', notes: '' })],
    ['updateEntry', (s: Store) => s.updateEntry('e2', { title: 'renamed', group: '工作' })],
    ['deleteEntry', (s: Store) => s.deleteEntry('e2')],
    ['addServer with a new group', (s: Store) => s.addServer({ ...NEW_SERVER, group: '测试' })],
    ['addServer with a listed group', (s: Store) => s.addServer({ ...NEW_SERVER, group: '生产' })],
    ['updateServer to a new group', (s: Store) => s.updateServer('s2', { name: 'w', group: '测试' })],
    ['deleteServer', (s: Store) => s.deleteServer('s1')],
    ['deletePasswordGroup', (s: Store) => s.deletePasswordGroup('工作')],
    ['deleteServerGroup', (s: Store) => s.deleteServerGroup('生产')],
    ['updateEntry changing the password', (s: Store) => s.updateEntry('e2', { password: 'b3' })],
    ['updateServer changing the password', (s: Store) => s.updateServer('s2', { password: 'y3' })],
    ['clearEntryHistory', (s: Store) => s.clearEntryHistory('e2')],
    ['clearServerHistory', (s: Store) => s.clearServerHistory('s2')],
    ['restoreFromTrash of an entry whose group is gone', (s: Store) => s.restoreFromTrash(s.trash[0]!)],
    ['restoreFromTrash of a server whose group is gone', (s: Store) => s.restoreFromTrash(s.trash[1]!)],
    ['purgeFromTrash', (s: Store) => s.purgeFromTrash(s.trash[1]!)],
    ['emptyTrash', (s: Store) => s.emptyTrash()],
  ] as const)('%s: memory is as before and the file unchanged', async (_, operation) => {
    await h.open(DOCUMENT)
    const before = lists(h.store)
    const file = h.native.file
    savesFail()
    await expect(operation(h.store)).rejects.toBe(DENIED)
    expect(lists(h.store)).toEqual(before)
    expect(h.native.file).toBe(file)

    // Done again once the disk takes it: the file and memory agree (memory puts a group that
    // was written at the end in its sorted place once the save is done).
    savesWork()
    await operation(h.store)
    expect(withSortedGroups(lists(h.store))).toEqual(withSortedGroups(JSON.parse(h.native.storedDocument())))
  })

  it.each([
    ['a record', (s: Store) => s.deleteEntry('e2')],
    ['a group', (s: Store) => s.deleteServerGroup('生产')],
  ] as const)('a refused undo of the delete of %s leaves it in the trash; a retry puts it back', async (_, remove) => {
    await h.open(DOCUMENT)
    const original = lists(h.store)
    const deletion = await remove(h.store)
    const deleted = lists(h.store)
    savesFail()
    await expect(h.store.undoDelete(deletion)).rejects.toBe(DENIED)
    expect(lists(h.store)).toEqual(deleted)
    savesWork()
    await h.store.undoDelete(deletion)
    expect(lists(h.store)).toEqual(original)
    expect(withSortedGroups(JSON.parse(h.native.storedDocument()))).toEqual(withSortedGroups(original))
  })

  it('a retry of a failed add leaves exactly one new record', async () => {
    await h.open(DOCUMENT)
    savesFail()
    const members = { title: 'new', username: 'u', password: 'p', notes: '' }
    await expect(h.store.addEntry(members)).rejects.toBe(DENIED)
    savesWork()
    await h.store.addEntry(members)
    expect(h.store.entries.map((e) => e.title)).toEqual(['a', 'b', 'c', 'new'])
    expect(JSON.parse(h.native.storedDocument()).entries).toHaveLength(4)
  })

  it('a group made in the editor before a failed add stays in the group list', async () => {
    await h.open(DOCUMENT)
    savesFail()
    h.store.addPasswordGroup('新组')
    await expect(h.store.addEntry({ title: 'n', username: 'u', password: 'p', group: '新组', notes: '' })).rejects.toBe(
      DENIED,
    )
    expect(h.store.passwordGroups).toEqual(['个人', '工作', '新组'])
  })

  // The first save is held until the others have finished, then fails: only its own change goes.
  async function failingFirst(first: (s: Store) => Promise<unknown>, others: (s: Store) => Promise<unknown>) {
    await h.open(DOCUMENT)
    const held = gate()
    let saves = 0
    const save: Handler = async (args) => {
      saves += 1
      if (saves === 1) {
        await held.promise
        return fail(DENIED)
      }
      return h.native.sealVault(args)
    }
    h.relay.on('seal_vault', save)
    const failing = first(h.store).catch((error: unknown) => error)
    await others(h.store)
    held.open()
    expect(await failing).toBe(DENIED)
  }

  it('operations that interleaved with the failed one keep their changes', async () => {
    await failingFirst(
      (s) => s.addEntry({ title: 'failed', username: 'u', password: 'p', notes: '' }),
      async (s) => {
        await s.addEntry({ title: 'kept', username: 'u', password: 'p', notes: '' })
        await s.deleteEntry('e1')
      },
    )
    expect(h.store.entries.map((e) => e.title)).toEqual(['b', 'c', 'kept'])
  })

  it('a failed delete puts the record back at its place among later changes', async () => {
    await failingFirst(
      (s) => s.deleteEntry('e2'),
      async (s) => {
        await s.deleteEntry('e1')
        await s.addEntry({ title: 'later', username: 'u', password: 'p', notes: '' })
      },
    )
    expect(h.store.entries.map((e) => e.id)).toEqual(['e3', 'e2', expect.any(String)])
    expect(h.store.entries.map((e) => e.title)).toEqual(['c', 'b', 'later'])
  })

  it('a failed edit stays taken back only while no later edit replaced the record', async () => {
    await failingFirst(
      (s) => s.updateEntry('e1', { title: 'first' }),
      (s) => s.updateEntry('e1', { notes: 'second' }),
    )
    // The later edit was made from the first one and saved: memory keeps it, like the file.
    expect(h.store.entries[0]).toMatchObject({ id: 'e1', title: 'first', notes: 'second' })
    expect(JSON.parse(h.native.storedDocument()).entries[0]).toMatchObject({ title: 'first', notes: 'second' })
  })

  it('a group that a failed addServer added stays while an interleaved record uses it', async () => {
    await failingFirst(
      (s) => s.addServer({ ...NEW_SERVER, name: 'failed', group: '测试' }),
      (s) => s.addServer({ ...NEW_SERVER, name: 'kept', group: '测试' }),
    )
    expect(h.store.servers.map((s) => s.name)).toEqual(['x', 'y', 'kept'])
    // Sorted after the interleaved save succeeded.
    expect(h.store.serverGroups).toEqual(['测试', '生产'])
  })

  it('a save that fails after the vault was locked puts nothing back into the locked store', async () => {
    await h.open(DOCUMENT)
    const held = gate()
    h.relay.on('seal_vault', async () => {
      await held.promise
      return fail(DENIED)
    })
    const failing = h.store.deletePasswordGroup('工作').catch((error: unknown) => error)
    h.store.lockVault()
    held.open()
    expect(await failing).toBe(DENIED)
    expect(lists(h.store)).toEqual({ entries: [], servers: [], passwordGroups: [], serverGroups: [], trash: [] })
  })

  it('an add refused while locked leaves nothing behind', async () => {
    await expect(h.store.addEntry({ title: 't', username: 'u', password: 'p', notes: '' })).rejects.toThrow(
      /^Vault is locked$/,
    )
    expect(h.store.entries).toEqual([])
  })
})
