import { SHORTCUTS, chordMatches } from '../keyboard/shortcuts'

// Ctrl+Shift+H opens the health report, as the shortcuts table says; matched
// by the key's place as well, so that it works on any keyboard layout.
const HEALTH_KEYS = SHORTCUTS.filter((shortcut) => shortcut.action === 'healthReport').flatMap((shortcut) => shortcut.keys)

export function isHealthShortcut(event: KeyboardEvent): boolean {
  return HEALTH_KEYS.some((chord) => chordMatches(chord, event))
}
