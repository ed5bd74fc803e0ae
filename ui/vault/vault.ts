import { defineStore } from 'pinia'
import { computed, ref, shallowRef, triggerRef, type ComputedRef, type Ref, type ShallowRef } from 'vue'
import { invoke, invokePadded } from '../bridge/bridge'
import { emptyPurgedRecord } from './purgedRecords'
import { forgetSearchedRecords, matchesQuery, type SearchedMembers } from '../search/textSearch'
import { putBack, removeWhere, withItemRestored, withoutItem } from './undo'
import { agentKeyHandover } from './sshKeys'
import { entryImport } from './entryImport'
import { masterPasswordChange } from './masterPasswordChange'
import { unexpired, vaultTrash, type Deletion } from './vaultTrash'
import { readDocument } from './documentReading'
import { browserPairingOperations, handOverPairings, type BrowserPairing } from './browserPairings'
import { forgetHeldDocument, writeVaultFile } from './vaultFile'
import { afterFirstCards } from '../search/frames'
import { KIND_NAMES, RECORD_KINDS, type RecordKindName } from './recordKinds'
import {
  editedRecord,
  withoutHistory,
  withPasswordChange,
  emptyDocument,
  forgetWrittenText,
  newRecord,
  documentParts,
  type DocumentParts,
  type NewPasswordEntry,
  type NewServerRecord,
  type PasswordEntry,
  type KeptAsideMembers,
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
  PasswordChange,
} from './vaultDocument'

/** The argument object of `generate_password`. */
export interface PasswordOptions {
  length: number
  useUppercase: boolean
  useNumbers: boolean
  useSymbols: boolean
}

/** The message of the error that `unlockVault` raises for a document that decrypted but is not one. */
export const DAMAGED_VAULT = '密码库文件已损坏，无法读取'

export type { RecordKindName } from './recordKinds'

type RecordOf<K extends RecordKindName> = { entry: PasswordEntry; server: ServerRecord }[K]
/** A new record of either kind, as the editor hands it over. */
export type NewRecord = NewPasswordEntry | NewServerRecord
type NewRecordOf<K extends RecordKindName> = { entry: NewPasswordEntry; server: NewServerRecord }[K]
type RecordChangesOf<K extends RecordKindName> = { entry: PasswordEntryChanges; server: ServerRecordChanges }[K]
type AnyRecord = PasswordEntry | ServerRecord

interface KindState<R> {
  records: ShallowRef<R[]>
  groups: Ref<string[]>
  sortedGroups: ComputedRef<string[]>
  /** What the store's search looks at. */
  searched: SearchedMembers
  /** The error of an update whose record is gone. */
  notFound: string
  /** Whether saving a record with a group that is not in the kind's list adds it there. */
  addsMissingGroup: boolean
}

// Picks the record with this id. An id that is missing or empty picks none, so
// that records without an id never all match it.
function withId(id: unknown): (record: AnyRecord) => boolean {
  return (record) => typeof id === 'string' && id !== '' && record.id === id
}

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
  // The browser extensions allowed to ask for logins; the native side holds them while unlocked.
  const browserPairings = shallowRef<BrowserPairing[]>([])
  // What the open document held that the store cannot use, written back with every save.
  let keptAside: KeptAsideMembers = {}
  const vaultExists = ref(false)
  // Changes with every create, unlock and lock: a failed save's undo that
  // comes after one of them finds none of its own change left to take back.
  let opening = 0
  // The agent serves the keys of the server records while the vault is unlocked; the lock
  // itself empties it on the native side.
  let handAgentKeys = agentKeyHandover()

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

  function writeVault(document: DocumentParts): Promise<void> {
    return writeVaultFile(document, masterKey.value, salt)
  }

  // Every list of the document, and what reading kept aside of it, empty: a new vault or a lock.
  function emptyLists(): void {
    entries.value = []
    servers.value = []
    passwordGroups.value = []
    serverGroups.value = []
    trash.value = []
    browserPairings.value = []
    keptAside = {}
  }

  async function createVault(password: string): Promise<void> {
    const [key, newSalt] = await invokePadded<[string, string]>('derive_key', { password, salt: null })
    masterKey.value = key
    salt = newSalt
    forgetHeldDocument()
    await writeVault(documentParts(emptyDocument()))
    emptyLists()
    opening += 1
    isUnlocked.value = true
    vaultExists.value = true
    // A new vault is an unlocked one: the native side hears that it has no pairings yet.
    handOverPairings([]).catch((error: unknown) => console.error('Browser pairings:', error))
  }

  async function unlockVault(password: string): Promise<void> {
    // The file and its encrypted text stay on the native side: it answers the salt, then the
    // document that the derived key opens, or null when the key opens nothing.
    const fileSalt = await invoke<string | null>('read_vault_salt')
    const [key] = await invokePadded<[string, string]>('derive_key', { password, salt: fileSalt })
    const text = await invokePadded<string | null>('open_vault', { key })
    if (text === null) throw new Error('密码错误')
    let read
    try {
      read = readDocument(text)
    } catch {
      throw new Error(DAMAGED_VAULT)
    }
    const { document, freshIds } = read
    if (freshIds > 0) {
      // Written with the next save, like any change; the file stays as it is until then.
      console.warn(`${freshIds} records without a usable id were given new ones`)
    }
    entries.value = document.entries
    servers.value = document.servers
    passwordGroups.value = document.passwordGroups
    serverGroups.value = document.serverGroups
    // Gone from memory now, and from the file at the next save.
    trash.value = unexpired(document.trash, Date.now())
    browserPairings.value = document.browserPairings ?? []
    keptAside = read.keptAside
    putGroupsInOrder()
    masterKey.value = key
    salt = fileSalt ?? ''
    forgetHeldDocument()
    opening += 1
    isUnlocked.value = true
    vaultExists.value = true
    // The main screen's first cards need neither: both wait until those are on the screen (or a
    // moment, in a window out of sight). A lock (or another opening) before then hands nothing
    // over, so nothing outlives the lock.
    const opened = opening
    void afterFirstCards().then(() => {
      if (opening !== opened) return
      handAgentKeys(servers.value)
      // Also when there are none: the native side then knows that every extension is unpaired.
      handOverPairings(browserPairings.value).catch((error: unknown) => console.error('Browser pairings:', error))
    })
  }

  // Set by the unlock screen on its way to the main screen right after an unlock: the route
  // guard lets that one navigation through without asking vault_exists (the file was just opened).
  let enteringAfterUnlock = false

  /** Lets the next navigation into the open vault through without its vault_exists check. */
  function enterAfterUnlock(): void {
    enteringAfterUnlock = isUnlocked.value
  }

  /** Whether the navigation now guarded is the one enterAfterUnlock let through; asks once. */
  function takeEntryAfterUnlock(): boolean {
    const entering = enteringAfterUnlock
    enteringAfterUnlock = false
    return entering && isUnlocked.value
  }

  function lockVault(): void {
    opening += 1
    enteringAfterUnlock = false
    isUnlocked.value = false
    masterKey.value = ''
    emptyLists()
    forgetHeldDocument()
    handAgentKeys = agentKeyHandover()
    // The native side clears the clipboard and the selection, and gives the page a new web
    // process: nothing of the vault stays in this one's memory.
    invoke<null>('lock_vault').catch((error: unknown) => console.error('Lock:', error))
  }

  function currentDocumentParts(): DocumentParts {
    return documentParts(
      {
        entries: entries.value,
        servers: servers.value,
        passwordGroups: passwordGroups.value,
        serverGroups: serverGroups.value,
        trash: trash.value,
        browserPairings: browserPairings.value,
      },
      keptAside,
    )
  }

  function saveEntries(): Promise<void> {
    if (!isUnlocked.value || !masterKey.value) {
      return Promise.reject(new Error('Vault is locked'))
    }
    // The snapshot is taken now, before any command runs, so overlapping
    // saves each write a complete vault.
    return writeVault(currentDocumentParts()).then(() => {
      putGroupsInOrder()
      handAgentKeys(servers.value)
    })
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

  // The document's lists by their names, which the kinds' table gives.
  const lists = { entries, servers }
  const groupLists = { passwordGroups, serverGroups }
  const sortedGroupLists = { passwordGroups: allPasswordGroups, serverGroups: allServerGroups }

  // Everything that differs between the two kinds of records, from the kinds' table; every
  // operation below is written once over it.
  const kinds = Object.fromEntries(
    KIND_NAMES.map((name) => {
      const kind = RECORD_KINDS[name]
      const state: KindState<AnyRecord> = {
        records: lists[kind.list] as ShallowRef<AnyRecord[]>,
        groups: groupLists[kind.groupList],
        sortedGroups: sortedGroupLists[kind.groupList],
        searched: kind.storeSearched,
        notFound: kind.notFound,
        addsMissingGroup: kind.addsMissingGroup,
      }
      return [name, state]
    }),
  ) as { [K in RecordKindName]: KindState<RecordOf<K>> }

  /** The records of a kind, in their stored order. */
  function recordsOf<K extends RecordKindName>(kind: K): RecordOf<K>[] {
    return kinds[kind].records.value as RecordOf<K>[]
  }

  /** The group names of a kind, sorted. */
  function groupsOf(kind: RecordKindName): string[] {
    return kinds[kind].sortedGroups.value
  }

  function search<K extends RecordKindName>(kind: K, query: string): RecordOf<K>[] {
    const records = recordsOf(kind)
    if (query === '') return records
    const needle = query.toLowerCase()
    return records.filter((record) => matchesQuery(record, needle, kinds[kind].searched))
  }

  /** Adds a record's group to its kind's list when the kind asks for it; returns the name if it was added. */
  function addMissingGroup(kind: RecordKindName, group: unknown): string | undefined {
    const groups = kinds[kind].groups
    if (!kinds[kind].addsMissingGroup || typeof group !== 'string' || group === '' || groups.value.includes(group)) {
      return undefined
    }
    groups.value.push(group)
    return group
  }

  /** Takes back a group that addMissingGroup added, unless a record uses it now. */
  function dropAddedGroup(kind: RecordKindName, group: string | undefined): void {
    if (group === undefined || recordsOf(kind).some((record) => record.group === group)) return
    const groups = kinds[kind].groups
    groups.value = groups.value.filter((name) => name !== group)
  }

  async function addRecord<K extends RecordKindName>(kind: K, members: NewRecordOf<K>): Promise<RecordOf<K>> {
    const records = kinds[kind].records as ShallowRef<AnyRecord[]>
    const record = newRecord(members) as RecordOf<K>
    records.value.push(record)
    triggerRef(records)
    const addedGroup = addMissingGroup(kind, record.group)
    await saveOrUndo(() => {
      records.value = withoutItem(records.value, record)
      dropAddedGroup(kind, addedGroup)
    })
    return record
  }

  async function updateRecord<K extends RecordKindName>(kind: K, id: string, changes: RecordChangesOf<K>): Promise<void> {
    const records = kinds[kind].records as ShallowRef<AnyRecord[]>
    const index = records.value.findIndex(withId(id))
    if (index < 0) throw new Error(kinds[kind].notFound)
    const previous = records.value[index]!
    const edited = withPasswordChange(previous, editedRecord(previous, changes))
    records.value[index] = edited
    triggerRef(records)
    const addedGroup = addMissingGroup(kind, changes.group)
    await saveOrUndo(() => {
      records.value = withItemRestored(records.value, edited, previous)
      dropAddedGroup(kind, addedGroup)
    })
  }

  // Told of each saved purge before its records are emptied (the health store forgets their passwords).
  const purgeListeners: Array<(records: readonly AnyRecord[]) => void> = []

  /** Calls `listener` with the records of each saved purge, while they still hold their members. */
  function onRecordsPurged(listener: (records: readonly AnyRecord[]) => void): void {
    purgeListeners.push(listener)
  }

  // A record object that is in a list or the trash again (put back meanwhile) is not touched.
  function forgetPurged(records: readonly AnyRecord[]): void {
    const kept = new Set<object>([...entries.value, ...servers.value, ...trash.value.map((trashed) => trashed.record)])
    const gone = records.filter((record) => !kept.has(record))
    if (gone.length === 0) return
    forgetSearchedRecords(gone)
    for (const listener of purgeListeners) listener(gone)
    for (const record of gone) {
      forgetWrittenText(record)
      emptyPurgedRecord(record)
    }
  }

  const { moveToTrash, undoDelete, restoreFromTrash, purgeFromTrash, emptyTrash } = vaultTrash({
    lists,
    groupLists,
    trash,
    saveOrUndo,
    forgetPurged,
  })

  /** Moves the record to the trash; what it returns lets `undoDelete` put it back in its place. */
  function deleteRecord(kind: RecordKindName, id: string): Promise<Deletion> {
    return moveToTrash(kind, withId(id))
  }

  /** Removes the record's password history; returns the record as it is now. */
  async function clearHistory<K extends RecordKindName>(kind: K, id: string): Promise<RecordOf<K>> {
    const records = kinds[kind].records as ShallowRef<AnyRecord[]>
    const index = records.value.findIndex(withId(id))
    if (index < 0) throw new Error('Record not found')
    const previous = records.value[index]!
    const cleared = withoutHistory(previous)
    const changed = [...records.value]
    changed[index] = cleared
    records.value = changed
    await saveOrUndo(() => {
      records.value = withItemRestored(records.value, cleared, previous)
    })
    return cleared as RecordOf<K>
  }

  function addGroup(kind: RecordKindName, name: string): void {
    const groups = kinds[kind].groups
    if (!groups.value.includes(name)) {
      groups.value.push(name)
      groups.value.sort()
    }
  }

  // Removes the group and moves every record of its kind in it to the trash, each still naming
  // the group; a failed save puts both back.
  function deleteGroup(kind: RecordKindName, name: string): Promise<Deletion> {
    const groups = kinds[kind].groups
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

  function generatePassword(options: PasswordOptions): Promise<string> {
    return invoke<string>('generate_password', { ...options })
  }

  const { addBrowserPairing, removeBrowserPairing } = browserPairingOperations({ browserPairings, saveOrUndo })

  function requireUnlocked(): void {
    if (!isUnlocked.value || !masterKey.value) throw new Error('Vault is locked')
  }

  const { importEntries } = entryImport({ entries, passwordGroups, requireUnlocked, save: saveEntries })

  const { changeMasterPassword } = masterPasswordChange({
    masterKey,
    requireUnlocked,
    documentParts: currentDocumentParts,
    salt: () => salt,
    useKey(key, newSalt) {
      masterKey.value = key
      salt = newSalt
    },
  })

  /**
   * Has the native side save the vault file as it is on disk, where the person chooses: a backup
   * that opens with the same master password, and never crosses the bridge.
   */
  async function saveVaultBackup(fileName: string): Promise<void> {
    requireUnlocked()
    await invoke<null>('save_vault_backup', { name: fileName })
  }

  return {
    isUnlocked,
    masterKey,
    entries,
    servers,
    passwordGroups,
    serverGroups,
    trash,
    browserPairings,
    vaultExists,
    entryCount,
    serverCount,
    allPasswordGroups,
    allServerGroups,
    checkVaultExists,
    createVault,
    unlockVault,
    enterAfterUnlock,
    takeEntryAfterUnlock,
    lockVault,
    saveEntries,
    recordsOf,
    groupsOf,
    search,
    addRecord,
    updateRecord,
    deleteRecord,
    clearHistory,
    addGroup,
    deleteGroup,
    // The same operations under each kind's own name.
    searchEntries: (query: string) => search('entry', query),
    searchServers: (query: string) => search('server', query),
    addEntry: (members: NewPasswordEntry) => addRecord('entry', members),
    updateEntry: (id: string, changes: PasswordEntryChanges) => updateRecord('entry', id, changes),
    deleteEntry: (id: string) => deleteRecord('entry', id),
    addServer: (members: NewServerRecord) => addRecord('server', members),
    updateServer: (id: string, changes: ServerRecordChanges) => updateRecord('server', id, changes),
    deleteServer: (id: string) => deleteRecord('server', id),
    addPasswordGroup: (name: string) => addGroup('entry', name),
    addServerGroup: (name: string) => addGroup('server', name),
    deletePasswordGroup: (name: string) => deleteGroup('entry', name),
    deleteServerGroup: (name: string) => deleteGroup('server', name),
    clearEntryHistory: (id: string) => clearHistory('entry', id),
    clearServerHistory: (id: string) => clearHistory('server', id),
    undoDelete,
    restoreFromTrash,
    purgeFromTrash,
    emptyTrash,
    onRecordsPurged,
    generatePassword,
    importEntries,
    changeMasterPassword,
    saveVaultBackup,
    addBrowserPairing,
    removeBrowserPairing,
  }
})
