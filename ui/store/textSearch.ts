// Helpers of the record searches: a member that is not a string never matches.

export function lowered(value: unknown): string | null {
  return typeof value === 'string' ? value.toLowerCase() : null
}

export function contains(value: string | null, query: string): boolean {
  return value !== null && value.includes(query)
}
