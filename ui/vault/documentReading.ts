// Reading a decrypted vault document whatever shape it is in. What the store
// can use fills its lists; what it cannot use is kept aside, as it was read,
// for serializeDocument to write back. A document that decrypted is therefore
// never refused for its contents, and a save loses nothing of it.
import { isBrowserPairing } from './browserPairings'
import type {
  KeptAside,
  KeptAsideMembers,
  ListMember,
  PasswordEntry,
  ServerRecord,
  TrashedRecord,
  VaultDocument,
} from './vaultDocument'

export interface ReadDocument {
  document: VaultDocument
  keptAside: KeptAsideMembers
  /** How many records were given a fresh id: theirs was missing, not a text, empty or taken. */
  freshIds: number
}

type Member = Record<string, unknown>

const KNOWN_MEMBERS: ReadonlySet<string> = new Set<ListMember>([
  'entries',
  'servers',
  'passwordGroups',
  'serverGroups',
  'trash',
  'browserPairings',
])

/**
 * Reads a decrypted document text. Throws only when the text is not JSON
 * (the parser's error) or not a JSON object.
 *
 * A missing or null list reads as empty; top-level members other than the
 * four lists, the trash and the browser pairings are kept aside as they are, to be written back
 * after them (a newer program's members survive this one's saves). A record is any object; one whose
 * id is missing, not a text, empty, or already used by a record of its kind
 * (the trash included) gets a fresh random id. Everything else that cannot
 * be used (a list member that is not a list, a record that is not an object,
 * a group name that is not a text, a trash item or a pairing of the wrong shape) is kept
 * aside.
 */
export function readDocument(text: string): ReadDocument {
  const value: unknown = JSON.parse(text)
  if (!isObject(value)) throw new TypeError('not a vault document')
  const keptAside: KeptAsideMembers = {}
  const read = <T>(member: ListMember, isUsable: (item: unknown) => item is T): T[] => {
    const { usable, kept } = splitList(value[member], isUsable)
    if (kept !== undefined) keptAside[member] = kept
    return usable
  }
  const document: VaultDocument = {
    entries: read('entries', isObject) as PasswordEntry[],
    servers: read('servers', isObject) as ServerRecord[],
    passwordGroups: read('passwordGroups', isString),
    serverGroups: read('serverGroups', isString),
  }
  const trash = read('trash', isTrashedRecord)
  const browserPairings = read('browserPairings', isBrowserPairing)
  if (browserPairings.length > 0) document.browserPairings = browserPairings
  for (const [name, member] of Object.entries(value)) {
    if (KNOWN_MEMBERS.has(name)) continue
    keptAside.unknownMembers ??= {}
    keptAside.unknownMembers[name] = member
  }

  // The lists are the parsed text's own arrays, so records are given their ids in place.
  const ids = { entry: new Set<string>(), server: new Set<string>() }
  let freshIds = 0
  const withUsableId = (record: Member, taken: Set<string>): Member => {
    const id = record.id
    if (typeof id === 'string' && id !== '') {
      // One look-up: the set grows unless the id was taken.
      const before = taken.size
      taken.add(id)
      if (taken.size > before) return record
    }
    const fresh = crypto.randomUUID()
    taken.add(fresh)
    freshIds += 1
    return { ...record, id: fresh }
  }
  const giveIds = (records: Member[], taken: Set<string>): void => {
    for (let i = 0; i < records.length; i += 1) records[i] = withUsableId(records[i]!, taken)
  }
  giveIds(document.entries, ids.entry)
  giveIds(document.servers, ids.server)
  for (let i = 0; i < trash.length; i += 1) {
    const trashed = trash[i]!
    const record = withUsableId(trashed.record, ids[trashed.kind])
    if (record !== trashed.record) trash[i] = { ...trashed, record } as TrashedRecord
  }
  if (trash.length > 0) document.trash = trash
  return { document, keptAside, freshIds }
}

function splitList<T>(value: unknown, isUsable: (item: unknown) => item is T): { usable: T[]; kept?: KeptAside } {
  if (value === undefined || value === null) return { usable: [] }
  if (!Array.isArray(value)) return { usable: [], kept: { whole: value } }
  if (value.every(isUsable)) return { usable: value }
  const usable: T[] = []
  const items: unknown[] = []
  for (const item of value as unknown[]) {
    if (isUsable(item)) usable.push(item)
    else items.push(item)
  }
  return items.length > 0 ? { usable, kept: { items } } : { usable }
}

function isTrashedRecord(value: unknown): value is TrashedRecord {
  return (
    isObject(value) &&
    (value.kind === 'entry' || value.kind === 'server') &&
    typeof value.deletedAt === 'number' &&
    Number.isFinite(value.deletedAt) &&
    isObject(value.record)
  )
}

function isObject(value: unknown): value is Member {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function isString(value: unknown): value is string {
  return typeof value === 'string'
}
