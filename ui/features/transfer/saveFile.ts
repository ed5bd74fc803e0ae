// Hands a file to the person: a text's bytes go to the native side over the
// bridge (`save_file`), or the native side reads the vault file itself
// (`save_vault_backup`); either way it asks where to save it and answers with
// a `lockwren-download` event once the file is written, or why it is not. No
// Blob and no download: the file reaches no process but the page's and the
// program's own.

import { invokePadded } from '../../bridge/bridge'

export interface SaveResult {
  outcome: 'finished' | 'failed' | 'cancelled'
  reason: string
}

interface SaveDetail extends SaveResult {
  file: string
}

export function saveText(fileName: string, content: string): Promise<SaveResult> {
  // Padded: a clear-text export leaves no small buffer of WebKit's behind.
  return saveThrough(fileName, () => invokePadded('save_file', { name: fileName, content }))
}

/**
 * Saves the file named `fileName` that `start` hands to the native side; `start` rejects with the
 * reason when the native side refuses it.
 */
export function saveThrough(fileName: string, start: () => Promise<unknown>): Promise<SaveResult> {
  return new Promise((resolve) => {
    const listener = (event: Event) => {
      const detail = (event as CustomEvent<SaveDetail>).detail
      if (detail?.file !== fileName) return
      document.removeEventListener('lockwren-download', listener)
      resolve({ outcome: detail.outcome, reason: detail.reason })
    }
    // Before the call: the outcome may come before the call's own answer.
    document.addEventListener('lockwren-download', listener)
    start().catch((error: unknown) => {
      document.removeEventListener('lockwren-download', listener)
      resolve({ outcome: 'failed', reason: String(error) })
    })
  })
}
