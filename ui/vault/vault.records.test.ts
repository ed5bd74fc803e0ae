import { afterEach, describe, expect, it, vi } from 'vitest'
import { computed } from 'vue'
import { FakeNative } from '../testing/fakeNative'
import { fail } from '../testing/relayDouble'
import { PASSWORD, SALT, gate, useVaultHarness } from '../testing/vaultHarness'

const KEY = FakeNative.keyFor(PASSWORD, SALT)
const UUID = '7c9e6679-7425-40de-944b-e07fc1f90ae7'
const NEW_SERVER = { name: 'x', ip: '10.0.0.2', domain: '', username: 'admin', password: 'pw', notes: '' }

type Store = ReturnType<typeof useVaultHarness>['store']

const STORED_ENTRY =
  '{"title":"GitHub","username":"me","password":"pw","group":"工作","notes":"","id":"e1","createdAt":1,"updatedAt":2,"url":"https://github.com","pinned":true}'
const STORED_SERVER =
  '{"name":"web","ip":"10.0.0.1","domain":"","username":"root","password":"pw","notes":"","id":"s1","createdAt":3,"updatedAt":4,"port":22}'
const DOCUMENT = `{"entries":[${STORED_ENTRY}],"servers":[${STORED_SERVER}],"passwordGroups":["工作"],"serverGroups":["生产"]}`

function documentWith(parts: {
  entries?: string
  servers?: string
  passwordGroups?: string
  serverGroups?: string
  trash?: string
}) {
  return (
    `{"entries":[${parts.entries ?? STORED_ENTRY}],"servers":[${parts.servers ?? STORED_SERVER}],` +
    `"passwordGroups":${parts.passwordGroups ?? '["工作"]'},"serverGroups":${parts.serverGroups ?? '["生产"]'}` +
    (parts.trash === undefined ? '}' : `,"trash":[${parts.trash}]}`)
  )
}

const TRASHED_ENTRY = (deletedAt: number) => `{"kind":"entry","deletedAt":${deletedAt},"record":${STORED_ENTRY}}`
const TRASHED_SERVER = (deletedAt: number) => `{"kind":"server","deletedAt":${deletedAt},"record":${STORED_SERVER}}`

afterEach(() => {
  vi.restoreAllMocks()
})

describe('record operations', () => {
  const h = useVaultHarness()

  function stamp(...times: number[]) {
    vi.spyOn(crypto, 'randomUUID').mockReturnValue(UUID)
    const now = vi.spyOn(Date, 'now')
    for (const time of times) now.mockReturnValueOnce(time)
  }

  it('addEntry appends the new entry, seals it with seal_vault, and returns it', async () => {
    await h.open(DOCUMENT)
    stamp(1000, 1001)
    const entry = await h.store.addEntry({
      title: 'Gmail',
      username: 'me@example.com',
      password: 'secret',
      group: undefined,
      notes: '',
    })
    const added = `{"title":"Gmail","username":"me@example.com","password":"secret","notes":"","id":"${UUID}","createdAt":1000,"updatedAt":1001}`
    const document = documentWith({ entries: `${STORED_ENTRY},${added}` })
    expect(h.native.storedDocument()).toBe(document)
    expect(h.relay.calls.map((c) => [c.name, c.args])).toEqual([
      ['seal_vault', { data: document, key: KEY, salt: SALT, hold: expect.any(String) }],
    ])
    expect(JSON.parse(h.native.file!).salt).toBe(SALT)
    expect(JSON.stringify(entry)).toBe(added)
    expect(h.store.entryCount).toBe(2)
  })

  it('updateEntry keeps the stored member order, unknown members and url, removes a cleared group, and keeps the old password', async () => {
    await h.open(DOCUMENT)
    stamp(5000)
    await h.store.updateEntry('e1', {
      title: 'GitHub',
      username: 'me',
      password: 'new',
      notes: '备注',
      group: undefined,
    })
    expect(h.native.storedDocument()).toBe(
      documentWith({
        entries:
          '{"title":"GitHub","username":"me","password":"new","notes":"备注","id":"e1","createdAt":1,"updatedAt":5000,"url":"https://github.com","pinned":true,' +
          '"history":[{"password":"pw","changedAt":5000}]}',
      }),
    )
  })

  it('updateServer appends members the record lacked and a missing group at the end, unsorted', async () => {
    await h.open(DOCUMENT)
    stamp(6000)
    await h.store.updateServer('s1', { domain: 'example.com', group: 'Alpha' })
    expect(h.native.storedDocument()).toBe(
      documentWith({
        servers:
          '{"name":"web","ip":"10.0.0.1","domain":"example.com","username":"root","password":"pw","notes":"","id":"s1","createdAt":3,"updatedAt":6000,"port":22,"group":"Alpha"}',
        serverGroups: '["生产","Alpha"]',
      }),
    )
  })

  it('addServer appends a missing group unsorted; reading allServerGroups sorts the stored list', async () => {
    await h.open(DOCUMENT)
    stamp(7000, 7000)
    await h.store.addServer({
      name: 'db',
      ip: '10.0.0.2',
      domain: '',
      username: 'admin',
      password: 'pw',
      group: 'Beta',
      notes: '',
    })
    expect(JSON.parse(h.native.storedDocument()).serverGroups).toEqual(['生产', 'Beta'])
    expect(h.store.allServerGroups).toEqual(['Beta', '生产'])
    await h.store.saveEntries()
    expect(JSON.parse(h.native.storedDocument()).serverGroups).toEqual(['Beta', '生产'])

    // A group that is already listed is not added twice.
    await h.store.addServer({ name: 'x', ip: '1', domain: '', username: 'u', password: 'p', group: 'Beta', notes: '' })
    expect(h.store.serverGroups).toEqual(['Beta', '生产'])
  })

  it.each([
    ['updateEntry', 'Entry not found'],
    ['updateServer', 'Server not found'],
  ] as const)('%s with an unknown id fails with %s and writes nothing', async (operation, message) => {
    await h.open(DOCUMENT)
    const error = await h.store[operation]('nope', { notes: 'x' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(Error)
    expect((error as Error).message).toBe(message)
    expect(h.relay.calls).toEqual([])
  })

  it.each(['deleteEntry', 'deleteServer'] as const)(
    '%s moves the record to the trash, and saves even for an unknown id',
    async (operation) => {
      await h.open(DOCUMENT)
      await h.store[operation]('nope')
      expect(h.native.storedDocument()).toBe(DOCUMENT)
      stamp(8000)
      await h.store[operation](operation === 'deleteEntry' ? 'e1' : 's1')
      expect(h.relay.names()).toEqual(['seal_vault', 'seal_vault_changes'])
      expect(h.native.storedDocument()).toBe(
        operation === 'deleteEntry'
          ? documentWith({ entries: '', trash: TRASHED_ENTRY(8000) })
          : documentWith({ servers: '', trash: TRASHED_SERVER(8000) }),
      )
    },
  )

  it('a change while locked is refused with Vault is locked before any command', async () => {
    await expect(h.store.addEntry({ title: 't', username: 'u', password: 'p', notes: '' })).rejects.toThrow(
      /^Vault is locked$/,
    )
    await expect(h.store.deletePasswordGroup('工作')).rejects.toThrow(/^Vault is locked$/)
    expect(h.relay.calls).toEqual([])
  })

  it('takes the snapshot when a save starts, so later changes do not leak into it', async () => {
    await h.open(DOCUMENT)
    const held = gate()
    const encryptedTexts: string[] = []
    h.relay.on('seal_vault', async (args) => {
      encryptedTexts.push(String(args.data))
      if (encryptedTexts.length === 1) await held.promise
      return h.native.sealVault(args)
    })
    stamp(1, 2)
    const firstSave = h.store.deleteEntry('e1')
    const secondSave = h.store.deleteServer('s1')
    held.open()
    await Promise.all([firstSave, secondSave])
    expect(encryptedTexts).toEqual([
      documentWith({ entries: '', trash: TRASHED_ENTRY(1) }),
      documentWith({ entries: '', servers: '', trash: `${TRASHED_ENTRY(1)},${TRASHED_SERVER(2)}` }),
    ])
    expect(h.relay.callsOf('seal_vault')).toHaveLength(2)
  })

  // The record lists are shallow; whatever is computed from them must still see every change.
  it.each([
    ['addEntry', (s: Store) => s.addEntry({ title: 'new', username: 'u', password: 'p', notes: '' }), ['GitHub', 'new', 'web']],
    ['updateEntry', (s: Store) => s.updateEntry('e1', { title: 'GitLab' }), ['GitLab', 'web']],
    ['deleteEntry', (s: Store) => s.deleteEntry('e1'), ['web']],
    ['addServer', (s: Store) => s.addServer({ ...NEW_SERVER, name: 'db' }), ['GitHub', 'web', 'db']],
    ['updateServer', (s: Store) => s.updateServer('s1', { name: 'www' }), ['GitHub', 'www']],
    ['deleteServer', (s: Store) => s.deleteServer('s1'), ['GitHub']],
  ] as const)('what is computed from the lists follows %s', async (_, change, expected) => {
    await h.open(DOCUMENT)
    const names = computed(() => [...h.store.entries.map((e) => e.title), ...h.store.servers.map((s) => s.name)])
    expect(names.value).toEqual(['GitHub', 'web'])
    await change(h.store)
    expect(names.value).toEqual(expected)
  })

  it('generatePassword passes the options unchanged and returns the result', async () => {
    const options = { length: 16, useUppercase: true, useNumbers: false, useSymbols: true }
    expect(await h.store.generatePassword(options)).toBe('x'.repeat(16))
    expect(h.relay.calls.map((c) => [c.name, c.argsText])).toEqual([['generate_password', JSON.stringify(options)]])
    h.relay.on('generate_password', fail('boom'))
    await expect(h.store.generatePassword(options)).rejects.toBe('boom')
  })
})

describe('groups', () => {
  const h = useVaultHarness()

  it('sorts by UTF-16 code units: upper case before lower case, Chinese by code point; an unlocked list is kept in that order', async () => {
    await h.open('{"passwordGroups":["中文","b","一","B","a","A","Ω"]}')
    const stored = h.store.passwordGroups
    const sorted = h.store.allPasswordGroups
    expect(sorted).toEqual(['A', 'B', 'a', 'b', 'Ω', '一', '中文'])
    expect(h.store.passwordGroups).toBe(stored)
    expect(stored).toEqual(sorted)
    await h.store.saveEntries()
    expect(JSON.parse(h.native.storedDocument()).passwordGroups).toEqual(sorted)
  })

  it('reading the sorted lists never changes the stored ones', async () => {
    await h.open(DOCUMENT)
    const held = gate()
    h.relay.on('seal_vault', async (args) => {
      await held.promise
      return h.native.sealVault(args)
    })
    const saving = h.store.addServer({ ...NEW_SERVER, group: 'Alpha' })
    const stored = h.store.serverGroups
    expect(h.store.allServerGroups).toEqual(['Alpha', '生产'])
    expect(h.store.allServerGroups).not.toBe(stored)
    expect(stored).toEqual(['生产', 'Alpha'])
    held.open()
    await saving
    expect(h.store.serverGroups).toEqual(['Alpha', '生产'])
  })

  it.each(['addPasswordGroup', 'addServerGroup'] as const)(
    '%s adds a new name in sorted place, skips an existing one, and writes nothing',
    async (operation) => {
      await h.open('{"passwordGroups":["b","d"],"serverGroups":["b","d"]}')
      const list = operation === 'addPasswordGroup' ? 'passwordGroups' : 'serverGroups'
      h.store[operation]('c')
      h.store[operation]('b')
      h.store[operation]('B')
      expect(h.store[list]).toEqual(['B', 'b', 'c', 'd'])
      expect(h.relay.calls).toEqual([])
    },
  )

  it('a group made without a later change never reaches the file; the next change writes it', async () => {
    await h.open(DOCUMENT)
    h.store.addPasswordGroup('个人')
    h.store.lockVault()
    await h.store.unlockVault(PASSWORD)
    expect(h.store.passwordGroups).toEqual(['工作'])

    h.store.addPasswordGroup('个人')
    await h.store.deleteServer('none')
    expect(JSON.parse(h.native.storedDocument()).passwordGroups).toEqual(['个人', '工作'])
  })

  it('deletePasswordGroup removes the group and its entries only, then saves', async () => {
    const entry = (id: string, group?: string) =>
      JSON.stringify({ title: id, username: 'u', password: 'p', ...(group ? { group } : {}), notes: '', id })
    await h.open(
      `{"entries":[${entry('a', '工作')},${entry('b')},${entry('c', '个人')},${entry('d', '工作')}],` +
        `"servers":[{"name":"s","group":"工作","id":"s1"}],"passwordGroups":["个人","工作"],"serverGroups":["工作"]}`,
    )
    await h.store.deletePasswordGroup('工作')
    expect(h.store.entries.map((e) => e.id)).toEqual(['b', 'c'])
    expect(h.store.passwordGroups).toEqual(['个人'])
    expect(h.store.servers).toHaveLength(1)
    expect(h.store.serverGroups).toEqual(['工作'])
    expect(h.relay.names()).toEqual(['seal_vault'])
  })

  it('deleteServerGroup removes the group and moves its servers only to the trash, then saves', async () => {
    await h.open(
      '{"entries":[{"title":"t","group":"生产","id":"e1"}],' +
        '"servers":[{"name":"a","group":"生产","id":"s1"},{"name":"b","id":"s2"},{"name":"c","group":"测试","id":"s3"}],' +
        '"passwordGroups":["生产"],"serverGroups":["测试","生产"]}',
    )
    vi.spyOn(Date, 'now').mockReturnValue(9000)
    await h.store.deleteServerGroup('生产')
    expect(JSON.parse(h.native.storedDocument())).toEqual({
      entries: [{ title: 't', group: '生产', id: 'e1' }],
      servers: [
        { name: 'b', id: 's2' },
        { name: 'c', group: '测试', id: 's3' },
      ],
      passwordGroups: ['生产'],
      serverGroups: ['测试'],
      trash: [{ kind: 'server', deletedAt: 9000, record: { name: 'a', group: '生产', id: 's1' } }],
    })
  })
})
