// The one text rule of the record searches, shared by the store's searches and
// the panels' lists: a record matches when one of the named members contains
// the query. The caller lower-cases the query once; `lowered` members are
// lower-cased before the test, `asStored` members are tested as stored, so
// their upper-case letters are never found. A member that is not a string
// never matches.

export interface SearchedMembers {
  lowered: readonly string[]
  asStored?: readonly string[]
}

export function matchesQuery(
  record: { readonly [member: string]: unknown },
  loweredQuery: string,
  members: SearchedMembers,
): boolean {
  const holds = (value: unknown, lower: boolean): boolean =>
    typeof value === 'string' && (lower ? value.toLowerCase() : value).includes(loweredQuery)
  return (
    members.lowered.some((name) => holds(record[name], true)) ||
    (members.asStored ?? []).some((name) => holds(record[name], false))
  )
}
