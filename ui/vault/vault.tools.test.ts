import { afterEach, describe, expect, it, vi } from 'vitest'
import { FakeNative } from '../testing/fakeNative'
import { fail, ok } from '../testing/relayDouble'
import { PASSWORD, SALT, useVaultHarness } from '../testing/vaultHarness'
import { WRONG_CURRENT_PASSWORD } from './masterPasswordChange'

const STORED =
  '{"title":"GitHub","username":"me","password":"pw","group":"工作","notes":"","id":"e1","createdAt":1,"updatedAt":2}'
const DOCUMENT = `{"entries":[${STORED}],"servers":[],"passwordGroups":["工作"],"serverGroups":[]}`
const NEW_PASSWORD = 'N3w-master-密码'

afterEach(() => {
  vi.restoreAllMocks()
})

describe('changeMasterPassword', () => {
  const h = useVaultHarness()

  it('checks the current password with the held salt, then writes under a new key and salt', async () => {
    await h.open(DOCUMENT)
    await h.store.changeMasterPassword(PASSWORD, NEW_PASSWORD)

    const newSalt = JSON.parse(h.native.file!).salt as string
    const newKey = FakeNative.keyFor(NEW_PASSWORD, newSalt)
    expect(newSalt).not.toBe(SALT)
    expect(h.relay.calls.map((c) => [c.name, c.argsText])).toEqual([
      ['derive_key', JSON.stringify({ password: PASSWORD, salt: SALT })],
      ['derive_key', JSON.stringify({ password: NEW_PASSWORD, salt: null })],
      ['seal_vault', JSON.stringify({ data: DOCUMENT, key: newKey, salt: newSalt, hold: h.relay.calls[2]!.args.hold })],
    ])
    expect(h.relay.paddedNames()).toEqual(['derive_key', 'derive_key', 'seal_vault'])
    expect(h.store.masterKey).toBe(newKey)

    // Later saves keep the new salt, and only the new password opens the file.
    await h.store.deleteEntry('nothing')
    expect(JSON.parse(h.native.file!).salt).toBe(newSalt)
    h.store.lockVault()
    await expect(h.store.unlockVault(PASSWORD)).rejects.toThrow('密码错误')
    await h.store.unlockVault(NEW_PASSWORD)
    expect(h.store.entries.map((e) => e.id)).toEqual(['e1'])
  })

  it('refuses a wrong current password before deriving a new key or writing', async () => {
    await h.open(DOCUMENT)
    const file = h.native.file
    await expect(h.store.changeMasterPassword('not it', NEW_PASSWORD)).rejects.toThrow(WRONG_CURRENT_PASSWORD)
    expect(h.relay.names()).toEqual(['derive_key'])
    expect(h.native.file).toBe(file)
    expect(h.store.masterKey).toBe(FakeNative.keyFor(PASSWORD, SALT))
  })

  it.each([
    ['derive_key', 'Failed to get hash'],
    ['seal_vault', 'aead::Error'],
    ['seal_vault', 'No space left on device (os error 28)'],
  ])('keeps the old key and salt when %s fails with %s', async (command, error) => {
    await h.open(DOCUMENT)
    const file = h.native.file
    if (command === 'derive_key') {
      h.relay.on('derive_key', (args) =>
        args.salt === null ? fail(error) : ok([FakeNative.keyFor(String(args.password), String(args.salt)), args.salt]),
      )
    } else {
      h.relay.on(command, fail(error))
    }
    await expect(h.store.changeMasterPassword(PASSWORD, NEW_PASSWORD)).rejects.toBe(error)
    expect(h.native.file).toBe(file)
    expect(h.store.masterKey).toBe(FakeNative.keyFor(PASSWORD, SALT))

    // The next save still writes the old salt under the old key.
    const healed = new FakeNative(h.relay)
    healed.file = file
    await h.store.deleteEntry('nothing')
    expect(JSON.parse(healed.file!).salt).toBe(SALT)
    h.store.lockVault()
    await h.store.unlockVault(PASSWORD)
  })

  it('fails while the vault is locked, without calling anything', async () => {
    await expect(h.store.changeMasterPassword(PASSWORD, NEW_PASSWORD)).rejects.toThrow('Vault is locked')
    expect(h.relay.calls).toEqual([])
  })
})

describe('importEntries', () => {
  const h = useVaultHarness()
  const incoming = [
    { title: 'Mail', username: 'a@example.com', password: 'p1', notes: '', group: '个人', url: 'https://mail.example.com' },
    { title: 'Shop', username: 'b', password: 'p2', notes: 'line 1\nline 2' },
    { title: 'Wiki', username: 'c', password: 'p3', notes: '', group: 'Alpha' },
  ]

  it('appends every entry with a new id and time stamps, adds the missing groups, and saves once', async () => {
    await h.open(DOCUMENT)
    const added = await h.store.importEntries(incoming, ['个人', 'Alpha', '工作'])
    expect(h.relay.names()).toEqual(['seal_vault'])
    expect(added).toHaveLength(3)
    expect(new Set(added.map((e) => e.id)).size).toBe(3)
    for (const entry of added) expect(entry.id).toMatch(/^[0-9a-f-]{36}$/)
    const stored = JSON.parse(h.native.storedDocument())
    expect(stored.entries.map((e: { title: string }) => e.title)).toEqual(['GitHub', 'Mail', 'Shop', 'Wiki'])
    expect(stored.entries[1]).toMatchObject(incoming[0]!)
    expect(stored.entries[2]).not.toHaveProperty('group')
    expect(stored.passwordGroups).toEqual(['Alpha', '个人', '工作'])
  })

  it('takes its own additions out again when the save fails', async () => {
    await h.open(DOCUMENT)
    const file = h.native.file
    h.relay.on('seal_vault', fail('Read-only file system (os error 30)'))
    await expect(h.store.importEntries(incoming, ['个人', 'Alpha'])).rejects.toBe('Read-only file system (os error 30)')
    expect(h.native.file).toBe(file)
    expect(h.store.entries.map((e) => e.id)).toEqual(['e1'])
    expect(h.store.passwordGroups).toEqual(['工作'])
  })
})
