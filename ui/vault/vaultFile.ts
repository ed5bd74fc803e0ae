import { invokePadded } from '../bridge/bridge'
import { documentChanges, heldText, type HeldText } from './documentChanges'
import type { DocumentParts } from './vaultDocument'

/** The native side's answer to changes that do not fit the text it holds (document_changes.h). */
export const CHANGES_DO_NOT_FIT = 'document changes do not fit the held document'

// What the native side holds once every save made so far has been sealed, under the token that
// names it there. Set when a save starts, so that a save made before the last one answered goes
// as changes against it; should that one fail, the native side refuses the later changes and
// the whole text goes instead.
let held: { token: string; text: HeldText } | null = null
// Each page (a new one after every lock) names its texts apart from any before it.
const page = crypto.randomUUID()
let tokens = 0

function nextToken(): string {
  tokens += 1
  return `${page}:${tokens}`
}

/** Lets the held text go: the next save sends the whole text (a new vault, an unlock, a lock). */
export function forgetHeldDocument(): void {
  held = null
}

/**
 * Encrypts the document under the key and writes it, with the key's salt, as
 * the vault file: one native command, so the ciphertext never crosses back.
 * Only the changes cross when the native side holds the text of the last
 * save. Padded (invokePadded): the call holds clear text.
 */
export async function writeVaultFile(document: DocumentParts, key: string, salt: string): Promise<void> {
  const base = held
  const token = nextToken()
  if (base === null) return sealWhole(document, token, key, salt)
  const { changes, length, held: text } = documentChanges(base.text, document)
  held = { token, text }
  try {
    await invokePadded<null>('seal_vault_changes', {
      base: base.token,
      changes: JSON.stringify(changes),
      length,
      key,
      salt,
      hold: token,
    })
  } catch (error) {
    if (error !== CHANGES_DO_NOT_FIT) {
      if (held?.token === token) held = null
      throw error
    }
    await sealWhole(document, nextToken(), key, salt, token)
  }
}

// `replacing` is the token of the changes that this whole text stands in for.
async function sealWhole(document: DocumentParts, token: string, key: string, salt: string, replacing = token) {
  const text = heldText(document.parts)
  if (replacing === token || held?.token === replacing) held = { token, text }
  try {
    await invokePadded<null>('seal_vault', { data: document.parts.join(''), key, salt, hold: token })
  } catch (error) {
    if (held?.token === token) held = null
    throw error
  }
}
