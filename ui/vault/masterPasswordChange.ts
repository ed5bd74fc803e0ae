// Changing the master password of the open vault: the vault store hands it its state.
import type { Ref } from 'vue'
import { invokePadded } from '../bridge/bridge'
import type { DocumentParts } from './vaultDocument'
import { writeVaultFile } from './vaultFile'

/** The message of the error that `changeMasterPassword` raises for a wrong current password. */
export const WRONG_CURRENT_PASSWORD = 'Current password is wrong'

export interface MasterPasswordState {
  masterKey: Ref<string>
  /** Throws unless the vault is open. */
  requireUnlocked(): void
  /** The whole document as the next save writes it. */
  documentParts(): DocumentParts
  salt(): string
  /** Switches the store to a new key and salt together. */
  useKey(key: string, salt: string): void
}

export function masterPasswordChange(state: MasterPasswordState) {
  /**
   * Checks the current password against the held key, writes the vault
   * under a key derived from the new password with a new salt, and only
   * after the write succeeded switches the store to that key and salt.
   */
  async function changeMasterPassword(current: string, next: string): Promise<void> {
    state.requireUnlocked()
    const [check] = await invokePadded<[string, string]>('derive_key', { password: current, salt: state.salt() })
    if (!sameText(check, state.masterKey.value)) throw new Error(WRONG_CURRENT_PASSWORD)
    const [key, salt] = await invokePadded<[string, string]>('derive_key', { password: next, salt: null })
    await writeVaultFile(state.documentParts(), key, salt)
    state.useKey(key, salt)
  }

  return { changeMasterPassword }
}

// Looks at every character whatever the first difference, so the time taken
// says nothing about how much of the key matched.
function sameText(a: string, b: string): boolean {
  let difference = a.length ^ b.length
  for (let i = 0; i < Math.max(a.length, b.length); i += 1) {
    difference |= (a.charCodeAt(i) || 0) ^ (b.charCodeAt(i) || 0)
  }
  return difference === 0
}
