import { invokePadded } from '../bridge/bridge'

/**
 * Encrypts the document's text under the key and writes it, with the key's
 * salt, as the vault file: one native command, so the ciphertext never
 * crosses back. Padded (invokePadded): the call holds the clear text.
 */
export async function writeVaultFile(documentText: string, key: string, salt: string): Promise<void> {
  await invokePadded<null>('seal_vault', { data: documentText, key, salt })
}
