import { afterEach, describe, expect, it, vi } from 'vitest'
import { ENVELOPE_NOT_JSON, FakeNative } from '../testing/fakeNative'
import { PADDED_CALL_MIN_LENGTH } from '../bridge/bridge'
import { fail, ok } from '../testing/relayDouble'
import { PASSWORD, SALT, useVaultHarness } from '../testing/vaultHarness'
import { afterTwoFrames } from '../search/frames'

const EMPTY_DOCUMENT = '{"entries":[],"servers":[],"passwordGroups":[],"serverGroups":[]}'
const KEY = FakeNative.keyFor(PASSWORD, SALT)

afterEach(() => {
  vi.restoreAllMocks()
})

describe('checkVaultExists', () => {
  const h = useVaultHarness()

  it('asks vault_exists and remembers the answer', async () => {
    expect(await h.store.checkVaultExists()).toBe(false)
    h.native.storeVault(PASSWORD, EMPTY_DOCUMENT)
    expect(await h.store.checkVaultExists()).toBe(true)
    expect(h.store.vaultExists).toBe(true)
    expect(h.relay.calls.map((c) => [c.name, c.argsText])).toEqual([
      ['vault_exists', '{}'],
      ['vault_exists', '{}'],
    ])
  })

  it('never fails: a failing check answers false, logs, and keeps the last answer', async () => {
    h.native.storeVault(PASSWORD, EMPTY_DOCUMENT)
    await h.store.checkVaultExists()
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    h.relay.on('vault_exists', fail('bridge down'))
    expect(await h.store.checkVaultExists()).toBe(false)
    expect(h.store.vaultExists).toBe(true)
    expect(consoleError).toHaveBeenCalledWith('Failed to check vault:', 'bridge down')
  })
})

describe('createVault', () => {
  const h = useVaultHarness()

  it('derives a fresh key, then seals an empty document under it with its salt', async () => {
    await h.store.createVault(PASSWORD)
    const [derive, seal] = h.relay.calls
    expect(h.relay.names()).toEqual(['derive_key', 'seal_vault', 'set_browser_pairings'])
    expect(derive!.argsText).toBe(JSON.stringify({ password: PASSWORD, salt: null }))
    expect(h.relay.paddedNames()).toEqual(['derive_key', 'seal_vault', 'set_browser_pairings'])
    const key = FakeNative.keyFor(PASSWORD, 'salt1'.padEnd(22, 'A'))
    const salt = 'salt1'.padEnd(22, 'A')
    expect(seal!.args).toEqual({ data: EMPTY_DOCUMENT, key, salt, hold: expect.any(String) })
    const envelope = JSON.parse(h.native.file!) as { salt: string; encryptedData: string }
    expect(Object.keys(envelope)).toEqual(['salt', 'encryptedData'])
    expect(envelope.salt).toBe(salt)
    expect(h.native.storedDocument()).toBe(EMPTY_DOCUMENT)
    expect(h.store.$state).toMatchObject({ isUnlocked: true, vaultExists: true, masterKey: key })
  })

  it.each(['aead::Error', 'No space left on device (os error 28)'])(
    'fails with the seal_vault error %s as it came, keeping the key but staying locked',
    async (error) => {
      h.relay.on('seal_vault', fail(error))
      await expect(h.store.createVault(PASSWORD)).rejects.toBe(error)
      expect(h.store.masterKey).toBe(FakeNative.keyFor(PASSWORD, 'salt1'.padEnd(22, 'A')))
      expect(h.store.isUnlocked).toBe(false)
      expect(h.store.vaultExists).toBe(false)
      expect(h.native.file).toBeNull()

      // A retry starts over with a new salt.
      h.relay.on('seal_vault', () => ok(null))
      h.relay.clearCalls()
      await h.store.createVault(PASSWORD)
      expect(h.relay.calls[0]!.args).toEqual({ password: PASSWORD, salt: null })
      expect(h.relay.calls[0]!.padTo).toBe(PADDED_CALL_MIN_LENGTH)
      expect(h.store.masterKey).toBe(FakeNative.keyFor(PASSWORD, 'salt2'.padEnd(22, 'A')))
      expect(h.relay.callsOf('seal_vault')[0]!.args.salt).toBe('salt2'.padEnd(22, 'A'))
    },
  )

  it('fails with the derive_key error and changes nothing', async () => {
    h.relay.on('derive_key', fail('Failed to get hash'))
    await expect(h.store.createVault(PASSWORD)).rejects.toBe('Failed to get hash')
    expect(h.store.masterKey).toBe('')
    expect(h.relay.names()).toEqual(['derive_key'])
  })
})

describe('unlockVault', () => {
  const h = useVaultHarness()
  const DOCUMENT =
    '{"entries":[{"title":"GitHub","username":"me","password":"pw","notes":"","id":"e1","createdAt":1,"updatedAt":2}],' +
    '"servers":[],"passwordGroups":["工作"],"serverGroups":["生产"]}'

  it("reads the file's salt, derives the key with it, opens the document under the key and fills the lists", async () => {
    h.native.storeVault(PASSWORD, DOCUMENT, SALT)
    await h.store.unlockVault(PASSWORD)
    // The pairings are handed over once the frame after the unlock is drawn.
    expect(h.relay.names()).toEqual(['read_vault_salt', 'derive_key', 'open_vault'])
    await afterTwoFrames()
    expect(h.relay.calls.map((c) => [c.name, c.argsText])).toEqual([
      ['read_vault_salt', '{}'],
      ['derive_key', JSON.stringify({ password: PASSWORD, salt: SALT })],
      ['open_vault', JSON.stringify({ key: KEY })],
      // The native side hears that no extension is paired with this vault.
      ['set_browser_pairings', '{"pairings":[]}'],
    ])
    expect(h.relay.paddedNames()).toEqual(['derive_key', 'open_vault', 'set_browser_pairings'])
    expect(h.store.$state).toMatchObject({ isUnlocked: true, vaultExists: true, masterKey: KEY })
    expect(h.store.entries.map((e) => e.title)).toEqual(['GitHub'])
    expect(h.store.passwordGroups).toEqual(['工作'])
    expect(h.store.serverGroups).toEqual(['生产'])
  })

  it.each([
    ['a wrong password', 'not the password', DOCUMENT, '密码错误'],
    ['a decrypted text that is not JSON', PASSWORD, 'plain text', '密码库文件已损坏，无法读取'],
    ['a decrypted text that is not a document', PASSWORD, '["entries"]', '密码库文件已损坏，无法读取'],
    ['a decrypted text that is null', PASSWORD, 'null', '密码库文件已损坏，无法读取'],
  ])('fails on %s, leaves the store locked and writes nothing', async (_, typed, documentText, message) => {
    h.native.storeVault(PASSWORD, documentText)
    const file = h.native.file
    const error = await h.store.unlockVault(typed).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(Error)
    expect(String(error)).toBe(`Error: ${message}`)
    expect(h.store.$state).toMatchObject({
      isUnlocked: false,
      masterKey: '',
      entries: [],
      servers: [],
      passwordGroups: [],
      serverGroups: [],
    })
    expect(h.relay.names()).toEqual(['read_vault_salt', 'derive_key', 'open_vault'])
    expect(h.native.file).toBe(file)
  })

  // The file's salt and the key it opens: a salt that is not a text derives from a fresh one, and
  // an envelope without an encrypted text opens under no key.
  it.each([
    ['an envelope without a salt', { encryptedData: 'x' }, null],
    ['a salt that is not a text', { salt: 7, encryptedData: 'x' }, null],
    ['an envelope without encrypted data', { salt: SALT }, SALT],
    ['an envelope that is an array', [SALT], null],
  ])('fails with 密码错误 on %s, after deriving the key from the salt it read', async (_, envelope, salt) => {
    h.native.file = JSON.stringify(envelope)
    await expect(h.store.unlockVault(PASSWORD)).rejects.toThrow(/^密码错误$/)
    expect(h.relay.callsOf('derive_key')[0]!.args.salt).toBe(salt)
    expect(h.relay.names()).toEqual(['read_vault_salt', 'derive_key', 'open_vault'])
    expect(h.store.isUnlocked).toBe(false)
  })

  it('passes errors of read_vault_salt, derive_key and open_vault through unchanged', async () => {
    await expect(h.store.unlockVault(PASSWORD)).rejects.toBe('Vault does not exist')

    h.native.storeVault(PASSWORD, DOCUMENT)
    h.relay.on('derive_key', fail('salt contains invalid character'))
    await expect(h.store.unlockVault(PASSWORD)).rejects.toBe('salt contains invalid character')
    expect(h.relay.names()).not.toContain('open_vault')
    expect(h.store.isUnlocked).toBe(false)

    // The file went while the key was derived.
    h.relay.on('derive_key', ok([KEY, SALT]))
    h.relay.on('open_vault', fail('Vault does not exist'))
    await expect(h.store.unlockVault(PASSWORD)).rejects.toBe('Vault does not exist')
    expect(h.store.isUnlocked).toBe(false)
  })

  it('fails with the native text and derives no key when the vault file is not JSON', async () => {
    h.native.file = 'not an envelope'
    await expect(h.store.unlockVault(PASSWORD)).rejects.toBe(ENVELOPE_NOT_JSON)
    expect(h.relay.names()).toEqual(['read_vault_salt'])
  })

  it('opens a document holding only entries and saves all four lists in order, a member it does not know after them', async () => {
    await h.open('{"entries":[{"title":"t","id":"e1"}],"version":3}')
    expect(h.store.servers).toEqual([])
    await h.store.saveEntries()
    expect(h.native.storedDocument()).toBe(
      '{"entries":[{"title":"t","id":"e1"}],"servers":[],"passwordGroups":[],"serverGroups":[],"version":3}',
    )
  })
})

describe('what the unlock hands to the native side after the first frame', () => {
  const h = useVaultHarness()
  const KEYED = JSON.stringify({
    entries: [],
    servers: [{ name: 'db', id: 's1', sshKey: 'KEY TEXT', sshConfirm: true }],
    passwordGroups: [],
    serverGroups: [],
    browserPairings: [{ id: 'p1', name: 'Chromium', extensionKey: 'ek', programKey: 'pk', created: '2025-01-01T00:00:00.000Z' }],
  })

  it('hands over the agent keys and the pairings once the frame after the unlock is drawn', async () => {
    h.relay.on('set_ssh_keys', () => ok(1))
    h.native.storeVault(PASSWORD, KEYED, SALT)
    await h.store.unlockVault(PASSWORD)
    expect(h.relay.names()).not.toContain('set_ssh_keys')
    await afterTwoFrames()
    expect(h.relay.names().slice(3)).toEqual(['set_ssh_keys', 'set_browser_pairings'])
    expect(h.relay.callsOf('set_ssh_keys')[0]!.args).toEqual({ keys: [{ sshKey: 'KEY TEXT', name: 'db', confirm: true }] })
    expect(h.native.browserPairings).toEqual([{ extensionKey: 'ek', programKey: 'pk' }])
  })

  it('hands over within a moment in a window that draws no frames', async () => {
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0)
    h.relay.on('set_ssh_keys', () => ok(1))
    h.native.storeVault(PASSWORD, KEYED, SALT)
    await h.store.unlockVault(PASSWORD)
    await vi.waitFor(() => expect(h.relay.names().slice(3)).toEqual(['set_ssh_keys', 'set_browser_pairings']))
  })

  it('hands nothing over when the vault is locked before that frame', async () => {
    h.relay.on('set_ssh_keys', () => ok(1))
    h.native.storeVault(PASSWORD, KEYED, SALT)
    await h.store.unlockVault(PASSWORD)
    h.store.lockVault()
    await afterTwoFrames()
    await afterTwoFrames()
    expect(h.relay.names()).toEqual(['read_vault_salt', 'derive_key', 'open_vault', 'lock_vault'])
    expect(h.native.browserPairings).toEqual([])
  })
})

describe('lockVault and saves', () => {
  const h = useVaultHarness()

  it('empties the key and the lists but keeps vaultExists; saves are then refused', async () => {
    await h.open('{"entries":[{"title":"t","id":"e1"}],"servers":[{"name":"s","id":"s1"}],"passwordGroups":["a"],"serverGroups":["b"]}')
    h.store.lockVault()
    expect(h.store.$state).toMatchObject({
      isUnlocked: false,
      masterKey: '',
      vaultExists: true,
      entries: [],
      servers: [],
      passwordGroups: [],
      serverGroups: [],
    })
    const error = await h.store.saveEntries().catch((e: unknown) => e)
    expect(String(error)).toBe('Error: Vault is locked')
    // Only the lock itself reaches the native side, without arguments.
    expect(h.relay.calls).toEqual([{ name: 'lock_vault', args: {}, argsText: '{}' }])
    h.relay.clearCalls()

    // The salt is not offered to callers; forcing the store open again shows it was kept.
    h.store.$patch({ isUnlocked: true, masterKey: KEY })
    await h.store.saveEntries()
    expect(JSON.parse(h.native.file!).salt).toBe(SALT)
  })

  it('writes the same salt on every save, with the document encrypted under the master key', async () => {
    await h.open()
    await h.store.saveEntries()
    await h.store.saveEntries()
    // The second save goes as its changes against the first.
    expect(h.relay.names()).toEqual(['seal_vault', 'seal_vault_changes'])
    const [first, second] = h.relay.calls.map((c) => c.args)
    expect(first).toEqual({ data: EMPTY_DOCUMENT, key: KEY, salt: SALT, hold: expect.any(String) })
    expect(second).toMatchObject({ base: first!.hold, length: EMPTY_DOCUMENT.length, key: KEY, salt: SALT })
    expect(second!.hold).not.toBe(first!.hold)
    expect(JSON.parse(h.native.file!).salt).toBe(SALT)
    expect(h.native.storedDocument()).toBe(EMPTY_DOCUMENT)
  })
})
