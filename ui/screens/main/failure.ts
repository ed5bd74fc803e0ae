/**
 * The toast text for a failed add or update: the store's Error objects read
 * "Error: <message>", a command's error string stands as it is.
 */
export function operationFailed(error: unknown): string {
  return `操作失败: ${String(error)}`
}
