import { defineStore } from 'pinia'
import { computed, ref, shallowRef, triggerRef, type Ref, type ShallowRef } from 'vue'
import { invoke } from '../bridge'
import { matchesQuery, type SearchedMembers } from './textSearch'
import { putBack, removeWhere, withItemRestored, withoutItem } from './undo'
import { vaultTools } from './vaultTools'
import { unexpired, vaultTrash, type Deletion } from './vaultTrash'
import {
  editedRecord,
  withoutHistory,
  withPasswordChange,
  emptyDocument,
  newRecord,
  parseDocument,
  parseEnvelope,
  serializeDocument,
  serializeEnvelope,
  type NewPasswordEntry,
  type NewServerRecord,
  type PasswordEntry,
  type PasswordEntryChanges,
  type ServerRecord,
  type ServerRecordChanges,
  type TrashedRecord,
} from './vaultDocument'

export type { Deletion } from './vaultTrash'
export type {
  NewPasswordEntry,
  NewServerRecord,
  PasswordEntry,
  PasswordEntryChanges,
  ServerRecord,
  ServerRecordChanges,
  TrashedRecord,
  TrashKind,
  PasswordChange,
} from './vaultDocument'

/** The argument object of `generate_password`. */
export interface PasswordOptions {
  length: number
  useUppercase: boolean
  useNumbers: boolean
  useSymbols: boolean
}

// What the searches look at: never a password or the notes.
const ENTRY_SEARCH: SearchedMembers = { lowered: ['title', 'username', 'url', 'group'] }
const SERVER_SEARCH: SearchedMembers = { lowered: ['name', 'domain', 'username', 'group'], asStored: ['ip'] }

// The one holder of the open vault and the one caller of the vault commands.
// Every change of a record or a group deletion rewrites the whole vault.
export const useVaultStore = defineStore('vault', () => {
  const isUnlocked = ref(false)
  const masterKey = ref('')
  // Kept for writing the envelope again; never offered to the screens.
  let salt = ''
  // The record lists are shallow: a vault may hold tens of thousands of
  // records, and deep reactivity would wrap each one in a proxy and track
  // every member that a search or a save reads. Records are never changed in
  // place (an edit puts a new record in the list), so the screens only need
  // to see the lists change; in-place changes of a list trigger it by hand.
  const entries = shallowRef<PasswordEntry[]>([])
  const servers = shallowRef<ServerRecord[]>([])
  const passwordGroups = ref<string[]>([])
  const serverGroups = ref<string[]>([])
  // Deleted records in the order they were deleted; never searched, counted or exported.
  const trash = shallowRef<TrashedRecord[]>([])
  const vaultExists = ref(false)
  // Changes with every create, unlock and lock: a failed save's undo that
  // comes after one of them finds none of its own change left to take back.
  let opening = 0

  const entryCount = computed(() => entries.value.length)
  const serverCount = computed(() => servers.value.length)
  // Sorted copies (UTF-16 code unit order, the default): reading never
  // changes the stored lists. The stored lists are put in order by the
  // operations instead (see putGroupsInOrder).
  const allPasswordGroups = computed(() => [...passwordGroups.value].sort())
  const allServerGroups = computed(() => [...serverGroups.value].sort())

  // An unlocked vault's groups are sorted at once, and again after each
  // written save, so every save writes the sorted order except the one that
  // carries a server group just appended at the end by addServer or
  // updateServer.
  function putGroupsInOrder(): void {
    passwordGroups.value.sort()
    serverGroups.value.sort()
  }

  async function checkVaultExists(): Promise<boolean> {
    try {
      const exists = await invoke<boolean>('vault_exists')
      vaultExists.value = exists
      return exists
    } catch (error) {
      console.error('Failed to check vault:', error)
      return false
    }
  }

  async function writeVault(documentText: string): Promise<void> {
    const encryptedData = await invoke<string>('encrypt_data', {
      data: documentText,
      key: masterKey.value,
    })
    await invoke<null>('save_vault', { data: serializeEnvelope({ salt, encryptedData }) })
  }

  async function createVault(password: string): Promise<void> {
    const [key, newSalt] = await invoke<[string, string]>('derive_key', { password, salt: null })
    masterKey.value = key
    salt = newSalt
    await writeVault(serializeDocument(emptyDocument()))
    entries.value = []
    servers.value = []
    passwordGroups.value = []
    serverGroups.value = []
    trash.value = []
    opening += 1
    isUnlocked.value = true
    vaultExists.value = true
  }

  async function unlockVault(password: string): Promise<void> {
    const envelope = parseEnvelope(await invoke<string>('load_vault'))
    const [key] = await invoke<[string, string]>('derive_key', { password, salt: envelope.salt })
    let document
    try {
      const text = await invoke<string>('decrypt_data', {
        encryptedData: envelope.encryptedData,
        key,
      })
      document = parseDocument(text)
    } catch {
      throw new Error('密码错误')
    }
    entries.value = document.entries
    servers.value = document.servers
    passwordGroups.value = document.passwordGroups
    serverGroups.value = document.serverGroups
    // Gone from memory now, and from the file at the next save.
    trash.value = unexpired(document.trash, Date.now())
    putGroupsInOrder()
    masterKey.value = key
    salt = envelope.salt ?? ''
    opening += 1
    isUnlocked.value = true
    vaultExists.value = true
  }

  function lockVault(): void {
    opening += 1
    isUnlocked.value = false
    masterKey.value = ''
    entries.value = []
    servers.value = []
    passwordGroups.value = []
    serverGroups.value = []
    trash.value = []
    // The native side clears the clipboard and the selection, and gives the page a new web
    // process: nothing of the vault stays in this one's memory.
    invoke<null>('lock_vault').catch((error: unknown) => console.error('Lock:', error))
  }

  function saveEntries(): Promise<void> {
    if (!isUnlocked.value || !masterKey.value) {
      return Promise.reject(new Error('Vault is locked'))
    }
    // The snapshot is taken now, before any command runs, so overlapping
    // saves each write a complete vault.
    const documentText = serializeDocument({
      entries: entries.value,
      servers: servers.value,
      passwordGroups: passwordGroups.value,
      serverGroups: serverGroups.value,
      trash: trash.value,
    })
    return writeVault(documentText).then(putGroupsInOrder)
  }

  // A save that fails takes back the operation's own change (and only that),
  // so that memory shows what the file holds and a retry adds no second copy.
  async function saveOrUndo(undo: () => void): Promise<void> {
    const started = opening
    try {
      await saveEntries()
    } catch (error) {
      if (opening === started) undo()
      throw error
    }
  }

  const sameName = (a: string, b: string) => a === b

  function searchEntries(query: string): PasswordEntry[] {
    if (query === '') return entries.value
    const needle = query.toLowerCase()
    return entries.value.filter((entry) => matchesQuery(entry, needle, ENTRY_SEARCH))
  }

  function searchServers(query: string): ServerRecord[] {
    if (query === '') return servers.value
    const needle = query.toLowerCase()
    return servers.value.filter((server) => matchesQuery(server, needle, SERVER_SEARCH))
  }

  async function addEntry(members: NewPasswordEntry): Promise<PasswordEntry> {
    const entry: PasswordEntry = newRecord(members)
    entries.value.push(entry)
    triggerRef(entries)
    await saveOrUndo(() => {
      entries.value = withoutItem(entries.value, entry)
    })
    return entry
  }

  async function updateEntry(id: string, changes: PasswordEntryChanges): Promise<void> {
    const index = entries.value.findIndex((entry) => entry.id === id)
    if (index < 0) throw new Error('Entry not found')
    const previous = entries.value[index]!
    const edited = withPasswordChange(previous, editedRecord(previous, changes))
    entries.value[index] = edited
    triggerRef(entries)
    await saveOrUndo(() => {
      entries.value = withItemRestored(entries.value, edited, previous)
    })
  }

  const { moveToTrash, undoDelete, restoreFromTrash, purgeFromTrash, emptyTrash } = vaultTrash({
    entries,
    servers,
    passwordGroups,
    serverGroups,
    trash,
    saveOrUndo,
  })

  /** Moves the entry to the trash; what it returns lets `undoDelete` put it back in its place. */
  function deleteEntry(id: string): Promise<Deletion> {
    return moveToTrash('entry', (entry) => entry.id === id)
  }

  /** Returns the name if it was added. */
  function addMissingServerGroup(group: unknown): string | undefined {
    if (typeof group === 'string' && group !== '' && !serverGroups.value.includes(group)) {
      serverGroups.value.push(group)
      return group
    }
    return undefined
  }

  /** Takes back a group that addMissingServerGroup added, unless a record uses it now. */
  function dropAddedServerGroup(group: string | undefined): void {
    if (group === undefined || servers.value.some((server) => server.group === group)) return
    serverGroups.value = serverGroups.value.filter((name) => name !== group)
  }

  async function addServer(members: NewServerRecord): Promise<ServerRecord> {
    const server: ServerRecord = newRecord(members)
    servers.value.push(server)
    triggerRef(servers)
    const addedGroup = addMissingServerGroup(server.group)
    await saveOrUndo(() => {
      servers.value = withoutItem(servers.value, server)
      dropAddedServerGroup(addedGroup)
    })
    return server
  }

  async function updateServer(id: string, changes: ServerRecordChanges): Promise<void> {
    const index = servers.value.findIndex((server) => server.id === id)
    if (index < 0) throw new Error('Server not found')
    const previous = servers.value[index]!
    const edited = withPasswordChange(previous, editedRecord(previous, changes))
    servers.value[index] = edited
    triggerRef(servers)
    const addedGroup = addMissingServerGroup(changes.group)
    await saveOrUndo(() => {
      servers.value = withItemRestored(servers.value, edited, previous)
      dropAddedServerGroup(addedGroup)
    })
  }

  /** Moves the server record to the trash; what it returns lets `undoDelete` put it back in its place. */
  function deleteServer(id: string): Promise<Deletion> {
    return moveToTrash('server', (server) => server.id === id)
  }

  /** Removes the entry's or server record's password history; returns the record as it is now. */
  async function clearHistory<R extends PasswordEntry | ServerRecord>(records: ShallowRef<R[]>, id: string): Promise<R> {
    const index = records.value.findIndex((record) => record.id === id)
    if (index < 0) throw new Error('Record not found')
    const previous = records.value[index]!
    const cleared = withoutHistory(previous)
    const changed = [...records.value]
    changed[index] = cleared
    records.value = changed
    await saveOrUndo(() => {
      records.value = withItemRestored(records.value, cleared, previous)
    })
    return cleared
  }

  function clearEntryHistory(id: string): Promise<PasswordEntry> {
    return clearHistory(entries, id)
  }

  function clearServerHistory(id: string): Promise<ServerRecord> {
    return clearHistory(servers, id)
  }

  function addPasswordGroup(name: string): void {
    if (!passwordGroups.value.includes(name)) {
      passwordGroups.value.push(name)
      passwordGroups.value.sort()
    }
  }

  function addServerGroup(name: string): void {
    if (!serverGroups.value.includes(name)) {
      serverGroups.value.push(name)
      serverGroups.value.sort()
    }
  }

  // Removes the group and moves every record of its kind in it to the trash, each still naming
  // the group; a failed save puts both back.
  function deleteGroup(kind: 'entry' | 'server', groups: Ref<string[]>, name: string): Promise<Deletion> {
    const removedGroups = removeWhere(groups.value, (group) => group === name)
    groups.value = removedGroups.kept
    return moveToTrash(
      kind,
      (record) => record.group === name,
      () => {
        groups.value = putBack(groups.value, removedGroups.removed, sameName)
      },
    )
  }

  function deletePasswordGroup(name: string): Promise<Deletion> {
    return deleteGroup('entry', passwordGroups, name)
  }

  function deleteServerGroup(name: string): Promise<Deletion> {
    return deleteGroup('server', serverGroups, name)
  }

  function generatePassword(options: PasswordOptions): Promise<string> {
    return invoke<string>('generate_password', { ...options })
  }

  const { importEntries, changeMasterPassword, vaultFileText } = vaultTools({
    isUnlocked,
    masterKey,
    entries,
    servers,
    passwordGroups,
    serverGroups,
    trash,
    salt: () => salt,
    useKey(key, newSalt) {
      masterKey.value = key
      salt = newSalt
    },
    save: saveEntries,
  })

  return {
    isUnlocked,
    masterKey,
    entries,
    servers,
    passwordGroups,
    serverGroups,
    trash,
    vaultExists,
    entryCount,
    serverCount,
    allPasswordGroups,
    allServerGroups,
    checkVaultExists,
    createVault,
    unlockVault,
    lockVault,
    saveEntries,
    searchEntries,
    searchServers,
    addEntry,
    updateEntry,
    deleteEntry,
    addServer,
    updateServer,
    deleteServer,
    addPasswordGroup,
    addServerGroup,
    deletePasswordGroup,
    deleteServerGroup,
    clearEntryHistory,
    clearServerHistory,
    undoDelete,
    restoreFromTrash,
    purgeFromTrash,
    emptyTrash,
    generatePassword,
    importEntries,
    changeMasterPassword,
    vaultFileText,
  }
})
