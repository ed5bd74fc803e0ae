// A KeePass database (KDBX 3.1 or 4.x) read natively with its password and
// key file, then planned like a CSV import: nothing of it is ever written to
// disk in the clear.
import { invokePadded } from '../../bridge/bridge'
import type { PasswordEntry } from '../../vault/vaultDocument'
import { EntryPlanner, ImportError, type ImportPlan } from './importPlan'

export const KDBX_FORMAT = 'KeePass (KDBX)'

// Both signatures of a KDBX file: 03 D9 A2 9A, 67 FB 4B B5.
const SIGNATURE = [0x03, 0xd9, 0xa2, 0x9a, 0x67, 0xfb, 0x4b, 0xb5]

/** Whether the file's first bytes are a KDBX file's. */
export async function isKdbxFile(file: Blob): Promise<boolean> {
  const head = new Uint8Array(await file.slice(0, SIGNATURE.length).arrayBuffer())
  return head.length === SIGNATURE.length && SIGNATURE.every((byte, index) => head[index] === byte)
}

/** One entry as `read_kdbx` answers it. */
export interface KdbxEntry {
  title: string
  username: string
  password: string
  url: string
  notes: string
  group: string
  otp: string
  history: { password: string; changedAt: number }[]
  createdAt?: number
  updatedAt?: number
}

export interface KdbxAnswer {
  entries: KdbxEntry[]
  attachmentsLeftOut: number
}

export interface KdbxImportPlan extends ImportPlan {
  kind: 'kdbx'
  attachmentsLeftOut: number
}

/** Reads the database natively; rejects with the native side's text (a wrong password, a damaged file, …). */
export async function readKdbx(file: Blob, password: string, keyFile: Blob | null): Promise<KdbxAnswer> {
  const data = base64Of(new Uint8Array(await file.arrayBuffer()))
  const key = keyFile ? base64Of(new Uint8Array(await keyFile.arrayBuffer())) : null
  try {
    return await invokePadded<KdbxAnswer>('read_kdbx', { data, password, keyFile: key })
  } catch (error) {
    throw new ImportError(String(error))
  }
}

/** The import plan of a read database against the entries already in the vault. */
export function planKdbxImport(
  answer: KdbxAnswer,
  existing: readonly PasswordEntry[],
  groups: readonly string[],
): KdbxImportPlan {
  const planner = new EntryPlanner(KDBX_FORMAT, existing, groups)
  for (const entry of answer.entries) {
    const { history, createdAt, updatedAt, ...fields } = entry
    const kept: Record<string, unknown> = {}
    if (history.length > 0) kept.history = history
    if (createdAt !== undefined) kept.createdAt = createdAt
    if (updatedAt !== undefined) kept.updatedAt = updatedAt
    planner.add(fields, kept)
  }
  return { ...planner.plan, kind: 'kdbx', attachmentsLeftOut: answer.attachmentsLeftOut }
}

// Standard Base64, a slice at a time so that no call takes more arguments than the engine allows.
function base64Of(bytes: Uint8Array): string {
  const SLICE = 32_766 // a multiple of 3: the slices' texts join without padding between them
  let text = ''
  for (let start = 0; start < bytes.length; start += SLICE) {
    text += btoa(String.fromCharCode(...bytes.subarray(start, start + SLICE)))
  }
  return text
}
