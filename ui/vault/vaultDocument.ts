// The vault document (the plaintext inside the vault) and the vault envelope
// (the whole text of the vault file). Records are open sets of members:
// members this program does not know are read, kept and written back.
import type { BrowserPairing } from './browserPairings'

import type { RecordKindName } from './recordKinds'

/** The members of a password entry that the editor sets, in stored order. */
export interface PasswordFields {
  title: string
  username: string
  password: string
  /** Absent while the entry belongs to no group; never empty. */
  group?: string
  notes: string
  /** The entry's web address, with its scheme; absent when there is none. Searched, and matched against the browser's pages. */
  url?: string
  /** The two-step code as an `otpauth://totp/…` URI; absent when there is none, never empty. Never searched. */
  otp?: string
}

/** The members of a server record that the editor sets, in stored order. */
export interface ServerFields {
  name: string
  ip: string
  domain: string
  username: string
  password: string
  /** Absent while the record belongs to no group; never empty. */
  group?: string
  notes: string
  /** The two-step code as an `otpauth://totp/…` URI; absent when there is none, never empty. Never searched. */
  otp?: string
}

export interface RecordStamp {
  /** Random version-4 UUID, the key for edits and deletions. */
  id: string
  /** Milliseconds since the Unix epoch. */
  createdAt: number
  updatedAt: number
}

export type PasswordEntry = PasswordFields & RecordStamp & { [member: string]: unknown }
export type ServerRecord = ServerFields & RecordStamp & { [member: string]: unknown }

/** What `addEntry` takes: an entry without its id and time stamps. */
export type NewPasswordEntry = PasswordFields & { [member: string]: unknown }
/** What `addServer` takes: a record without its id and time stamps. */
export type NewServerRecord = ServerFields & { [member: string]: unknown }

/** The changes of an update; a member given as undefined is removed. */
export type PasswordEntryChanges = Partial<PasswordFields> & { [member: string]: unknown }
export type ServerRecordChanges = Partial<ServerFields> & { [member: string]: unknown }

/** One old password of a record, in its `history` member (newest first). */
export interface PasswordChange {
  password: string
  /** Milliseconds since the Unix epoch. */
  changedAt: number
}

/** The kind of a record in the trash: `entry` for a password entry, `server` for a server record. */
export type TrashKind = RecordKindName

/** A deleted record, whole and with its id, kept in the document's `trash` member until restored or purged. */
export type TrashedRecord =
  | { kind: 'entry'; deletedAt: number; record: PasswordEntry }
  | { kind: 'server'; deletedAt: number; record: ServerRecord }

export interface VaultDocument {
  entries: PasswordEntry[]
  servers: ServerRecord[]
  passwordGroups: string[]
  serverGroups: string[]
  /** Absent or empty when nothing was deleted; written only when it holds something. */
  trash?: TrashedRecord[]
  /** The browser extensions allowed to ask for logins; written after the trash, only when there are some. */
  browserPairings?: BrowserPairing[]
}

export interface VaultEnvelope {
  salt: string
  encryptedData: string
}

/** The envelope members as read from a file; anything but a string reads as null. */
export interface StoredEnvelope {
  salt: string | null
  encryptedData: string | null
}

export function emptyDocument(): VaultDocument {
  return { entries: [], servers: [], passwordGroups: [], serverGroups: [] }
}

/** The document's lists, in their written order. */
export type ListMember = 'entries' | 'servers' | 'passwordGroups' | 'serverGroups' | 'trash' | 'browserPairings'

/**
 * What one list of a read document held that the store cannot use: the
 * items of the wrong shape, or the member's whole value when it was not a
 * list at all.
 */
export type KeptAside = { items: unknown[] } | { whole: unknown }

export type KeptAsideMembers = Partial<Record<ListMember, KeptAside>> & {
  /** Top-level members that this program does not know, as they were read, in their order. */
  unknownMembers?: Record<string, unknown>
}

/**
 * Compact JSON, members in fixed order; non-ASCII characters stay as they
 * are. The trash follows the four lists, and the browser pairings the trash,
 * each only when it holds something.
 * What reading kept aside is written back: a list's unusable items after its
 * usable ones; a member that was not a list as it was, or, once its list holds
 * something, as the list's last item; members this program does not know
 * last, as they were.
 */
export function serializeDocument(document: VaultDocument, keptAside: KeptAsideMembers = {}): string {
  return documentParts(document, keptAside).parts.join('')
}

/**
 * The text of serializeDocument in parts, whose join is that text: the
 * records' and trash items' texts (each the same string from save to save
 * while its record is unchanged) and what stands between them. `fresh` holds
 * the indexes of the parts written anew this time.
 */
export interface DocumentParts {
  parts: string[]
  fresh: Set<number>
}

export function documentParts(document: VaultDocument, keptAside: KeptAsideMembers = {}): DocumentParts {
  const written: DocumentParts = { parts: [], fresh: new Set() }
  const list = (member: ListMember, items: readonly unknown[]): void => {
    const kept = keptAside[member]
    if (kept === undefined) listParts(written, items)
    else if ('items' in kept) listParts(written, [...items, ...kept.items])
    else if (items.length === 0) written.parts.push(JSON.stringify(kept.whole))
    else listParts(written, [...items, kept.whole])
  }
  // The trash and the pairings are written only when they, or what reading kept aside of them,
  // hold something.
  const optional = (member: 'trash' | 'browserPairings', items: readonly unknown[]): void => {
    const kept = keptAside[member]
    const holds =
      items.length > 0 ||
      (kept !== undefined &&
        ('whole' in kept ? !Array.isArray(kept.whole) || kept.whole.length > 0 : kept.items.length > 0))
    if (!holds) return
    written.parts.push(`,"${member}":`)
    list(member, items)
  }
  // The members this program does not know, written as JSON.stringify writes them after the others;
  // a name that is an array index would come first, and an object of such names is written whole.
  const unknownMembers = Object.assign({}, keptAside.unknownMembers)
  if (Object.keys(unknownMembers).some((name) => ARRAY_INDEX.test(name))) {
    return { parts: [wholeDocumentText(document, keptAside)], fresh: new Set([0]) }
  }
  const unknown = JSON.stringify(unknownMembers)
  written.parts.push('{"entries":')
  list('entries', document.entries)
  written.parts.push(',"servers":')
  list('servers', document.servers)
  written.parts.push(',"passwordGroups":')
  list('passwordGroups', document.passwordGroups)
  written.parts.push(',"serverGroups":')
  list('serverGroups', document.serverGroups)
  optional('trash', document.trash ?? [])
  optional('browserPairings', document.browserPairings ?? [])
  written.parts.push(unknown === '{}' ? '}' : `,${unknown.slice(1)}`)
  return written
}

const ARRAY_INDEX = /^(0|[1-9][0-9]*)$/

// The document as one JSON.stringify of it writes it.
function wholeDocumentText(document: VaultDocument, keptAside: KeptAsideMembers): string {
  const written = (member: ListMember, list: readonly unknown[]): unknown => {
    const kept = keptAside[member]
    if (kept === undefined) return list
    if ('items' in kept) return [...list, ...kept.items]
    return list.length === 0 ? kept.whole : [...list, kept.whole]
  }
  const members: Record<string, unknown> = {
    entries: written('entries', document.entries),
    servers: written('servers', document.servers),
    passwordGroups: written('passwordGroups', document.passwordGroups),
    serverGroups: written('serverGroups', document.serverGroups),
  }
  const trash = written('trash', document.trash ?? [])
  if (!Array.isArray(trash) || trash.length > 0) members.trash = trash
  const pairings = written('browserPairings', document.browserPairings ?? [])
  if (!Array.isArray(pairings) || pairings.length > 0) members.browserPairings = pairings
  return JSON.stringify(Object.assign(members, keptAside.unknownMembers))
}

// Records and trash items are never changed in place once they are in a list (an edit puts a new
// object there), so each one's text is written once and reused by every later save: a save of a
// large vault then writes only what changed. An object emptied in place forgets its text first.
const writtenItems = new WeakMap<object, string>()

/** Forgets the written text of an object about to be changed in place. */
export function forgetWrittenText(item: object): void {
  writtenItems.delete(item)
}

// An item's text, and whether it was written anew (a value that is no object always is).
function itemText(item: unknown): { text: string; fresh: boolean } {
  if (typeof item !== 'object' || item === null) return { text: JSON.stringify(item) ?? 'null', fresh: true }
  const text = writtenItems.get(item)
  if (text !== undefined) return { text, fresh: false }
  const written = JSON.stringify(item) ?? 'null'
  writtenItems.set(item, written)
  return { text: written, fresh: true }
}

// The list as JSON.stringify writes it.
function listParts(written: DocumentParts, list: readonly unknown[]): void {
  const { parts, fresh } = written
  if (list.length === 0) {
    parts.push('[]')
    return
  }
  parts.push('[')
  for (let i = 0; i < list.length; i += 1) {
    if (i > 0) parts.push(',')
    const item = itemText(list[i])
    if (item.fresh) fresh.add(parts.length)
    parts.push(item.text)
  }
  parts.push(']')
}

export function serializeEnvelope(envelope: VaultEnvelope): string {
  return JSON.stringify({ salt: envelope.salt, encryptedData: envelope.encryptedData })
}

/** Parses the vault file's text. Throws the parser's error when it is not JSON. */
export function parseEnvelope(text: string): StoredEnvelope {
  const value: unknown = JSON.parse(text)
  const members = isObject(value) ? value : {}
  return {
    salt: typeof members.salt === 'string' ? members.salt : null,
    encryptedData: typeof members.encryptedData === 'string' ? members.encryptedData : null,
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/**
 * A new record: the given members in their order, then a fresh id and the
 * two time stamps. A given id or time stamp is replaced; a member without a
 * value, and a group that is empty, are left out.
 */
export function newRecord<T extends Record<string, unknown>>(members: T): T & RecordStamp {
  const record: Record<string, unknown> = {}
  for (const [name, value] of Object.entries(members)) {
    if (name === 'id' || name === 'createdAt' || name === 'updatedAt') continue
    if (isAbsent(name, value)) continue
    record[name] = value
  }
  record.id = crypto.randomUUID()
  record.createdAt = Date.now()
  record.updatedAt = Date.now()
  return record as T & RecordStamp
}

/**
 * An edited copy of a stored record: its members in their stored order,
 * overlaid by the changes, new members appended, members changed to no
 * value removed, and `updatedAt` set to now. The id and `createdAt` stay.
 */
export function editedRecord<T extends RecordStamp>(stored: T, changes: Record<string, unknown>): T {
  const record = { ...stored } as Record<string, unknown>
  for (const [name, value] of Object.entries(changes)) {
    if (name === 'id' || name === 'createdAt') continue
    if (isAbsent(name, value)) delete record[name]
    else record[name] = value
  }
  record.updatedAt = Date.now()
  return record as T
}

/** Most old passwords a record keeps in its `history`. */
export const HISTORY_LIMIT = 10

/**
 * The edited record with the stored one's password put first into its
 * `history` when the edit changed the password (time of the change: the
 * edit's `updatedAt`); older ones beyond the limit fall off. A record whose
 * password never changed has no `history` member. What the history held that
 * is not an old password (an item of another shape, or a `history` that is
 * not a list) stays, and counts for no limit.
 */
export function withPasswordChange<T extends RecordStamp & { password: string }>(stored: T, edited: T): T {
  if (edited.password === stored.password) return edited
  const storedHistory: unknown = (stored as Record<string, unknown>).history
  const earlier: unknown[] = Array.isArray(storedHistory)
    ? storedHistory
    : storedHistory === undefined || storedHistory === null
      ? []
      : [storedHistory]
  const history: unknown[] = [{ password: stored.password, changedAt: edited.updatedAt }]
  let oldPasswords = 1
  for (const item of earlier) {
    if (isOldPassword(item)) {
      if (oldPasswords === HISTORY_LIMIT) continue
      oldPasswords += 1
    }
    history.push(item)
  }
  return { ...edited, history }
}

// As the editor's history list shows them: anything with a password text.
function isOldPassword(value: unknown): boolean {
  return isObject(value) && typeof value.password === 'string'
}

/** The record without its `history` member; its time stamps stay. */
export function withoutHistory<T extends Record<string, unknown>>(record: T): T {
  const copy = { ...record }
  delete copy.history
  return copy
}

// A record without a group carries no `group` member at all, never null or "";
// one without a two-step code likewise has no `otp` member.
function isAbsent(name: string, value: unknown): boolean {
  return value === undefined || ((name === 'group' || name === 'otp') && (value === null || value === ''))
}
