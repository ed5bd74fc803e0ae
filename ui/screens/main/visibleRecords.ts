import { contains, lowered } from '../../store/textSearch'
import type { PasswordEntry, ServerRecord } from '../../store/vault'

// The cards a tab shows: the store's list in stored order, narrowed by the
// tab's search text and then by its group filter. A new list every time, so
// whatever depends on it sees each change of the store's list.

/** Search on title and user name only (lower-cased, the query not trimmed); exact group match. */
export function visibleEntries(entries: readonly PasswordEntry[], search: string, groupFilter: string): PasswordEntry[] {
  const query = search.toLowerCase()
  return entries.filter(
    (entry) =>
      (query === '' || contains(lowered(entry.title), query) || contains(lowered(entry.username), query)) &&
      (groupFilter === '' || entry.group === groupFilter),
  )
}

/**
 * Search on name, domain and user name (lower-cased) and on the ip as stored:
 * upper-case letters in an ip are never found, since the query is lower-cased.
 */
export function visibleServers(servers: readonly ServerRecord[], search: string, groupFilter: string): ServerRecord[] {
  const query = search.toLowerCase()
  return servers.filter(
    (server) =>
      (query === '' ||
        contains(lowered(server.name), query) ||
        contains(typeof server.ip === 'string' ? server.ip : null, query) ||
        contains(lowered(server.domain), query) ||
        contains(lowered(server.username), query)) &&
      (groupFilter === '' || server.group === groupFilter),
  )
}
