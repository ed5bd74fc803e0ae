/** An error as the person reads it: a command's error string as it is, an Error by its message. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  return String(error)
}
