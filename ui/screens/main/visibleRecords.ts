import { toRaw } from 'vue'
import type { PasswordEntry, ServerRecord } from '../../store/vault'

// The cards a tab shows: the store's list in stored order, narrowed by the
// tab's search text and then by its group filter. A new list every time, so
// whatever depends on it sees each change of the store's list.
//
// Records are read through toRaw: a computed list then depends on the store's
// list as a whole (an edit replaces the record in it) instead of on every
// member of ten thousand records, which made each keystroke slow.

function lowered(value: unknown): string | null {
  return typeof value === 'string' ? value.toLowerCase() : null
}

function has(value: string | null, query: string): boolean {
  return value !== null && value.includes(query)
}

/** Search on title and user name only (lower-cased, the query not trimmed); exact group match. */
export function visibleEntries(entries: readonly PasswordEntry[], search: string, groupFilter: string): PasswordEntry[] {
  const query = search.toLowerCase()
  return entries.filter((stored) => {
    const entry = toRaw(stored)
    return (
      (query === '' || has(lowered(entry.title), query) || has(lowered(entry.username), query)) &&
      (groupFilter === '' || entry.group === groupFilter)
    )
  })
}

/**
 * Search on name, domain and user name (lower-cased) and on the ip as stored:
 * upper-case letters in an ip are never found, since the query is lower-cased.
 */
export function visibleServers(servers: readonly ServerRecord[], search: string, groupFilter: string): ServerRecord[] {
  const query = search.toLowerCase()
  return servers.filter((stored) => {
    const server = toRaw(stored)
    return (
      (query === '' ||
        has(lowered(server.name), query) ||
        has(typeof server.ip === 'string' ? server.ip : null, query) ||
        has(lowered(server.domain), query) ||
        has(lowered(server.username), query)) &&
      (groupFilter === '' || server.group === groupFilter)
    )
  })
}
