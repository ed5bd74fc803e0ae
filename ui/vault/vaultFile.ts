import { invoke, invokePadded } from '../bridge/bridge'
import { serializeEnvelope } from './vaultDocument'

/** Encrypts the document's text under the key and writes it, with the key's salt, as the vault file. */
export async function writeVaultFile(documentText: string, key: string, salt: string): Promise<void> {
  // Padded: the call holds the document and the key in the clear (see invokePadded).
  const encryptedData = await invokePadded<string>('encrypt_data', { data: documentText, key })
  await invoke<null>('save_vault', { data: serializeEnvelope({ salt, encryptedData }) })
}
