// Ctrl+Shift+H opens the health report. Matched by the key's place as well,
// so that it works on any keyboard layout.
export function isHealthShortcut(event: KeyboardEvent): boolean {
  if (!(event.ctrlKey || event.metaKey) || !event.shiftKey || event.altKey) return false
  return event.key.toLowerCase() === 'h' || event.code === 'KeyH'
}
