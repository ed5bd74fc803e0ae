// A chosen file turned into an import plan: refused unread when it is too
// large, decoded strictly, and parsed a slice at a time so that the window
// keeps answering while a large file is read.
import { ImportError, nextTask, planImportInSlices, type ImportPlan } from './importPlan'
import type { PasswordEntry } from '../store/vaultDocument'

/** The largest file an import reads. */
export const MAX_IMPORT_BYTES = 32 * 1024 * 1024

export const FILE_TOO_LARGE = '文件过大（超过 32 MiB），无法导入'
export const UNKNOWN_ENCODING = '无法识别文件编码：请另存为 UTF-8 后再导入'

/** UTF-8, or GB18030 as Chinese spreadsheet programs write it. */
export type TextEncodingName = 'UTF-8' | 'GB18030'

export interface FileImportPlan extends ImportPlan {
  encoding: TextEncodingName
}

// Bytes decoded between two chances for the page to answer.
const DECODE_SLICE = 524_288

const ENCODINGS: { name: TextEncodingName; label: string }[] = [
  { name: 'UTF-8', label: 'utf-8' },
  { name: 'GB18030', label: 'gb18030' },
]

export async function planImportFile(
  file: Blob,
  existing: readonly PasswordEntry[],
  groups: readonly string[],
): Promise<FileImportPlan> {
  if (file.size > MAX_IMPORT_BYTES) throw new ImportError(FILE_TOO_LARGE)
  const { parts, encoding } = await decodeStrictly(new Uint8Array(await file.arrayBuffer()))
  return { ...(await planImportInSlices(parts, existing, groups)), encoding }
}

/**
 * The text of the bytes as consecutive parts, in the first encoding that reads
 * every byte of them. Nothing is ever replaced by U+FFFD: bytes that neither
 * encoding reads, and text with NUL characters (as UTF-16 is read as UTF-8),
 * are refused.
 */
export async function decodeStrictly(bytes: Uint8Array): Promise<{ parts: string[]; encoding: TextEncodingName }> {
  for (const { name, label } of ENCODINGS) {
    const parts = await decodeAll(bytes, label)
    if (parts) return { parts, encoding: name }
  }
  throw new ImportError(UNKNOWN_ENCODING)
}

async function decodeAll(bytes: Uint8Array, label: string): Promise<string[] | null> {
  // A UTF-8 byte order mark is dropped; GB18030's is left to the CSV reader.
  const decoder = new TextDecoder(label, { fatal: true, ignoreBOM: false })
  const parts: string[] = []
  try {
    for (let start = 0; start < bytes.length; start += DECODE_SLICE) {
      if (start > 0) await nextTask()
      parts.push(decoder.decode(bytes.subarray(start, start + DECODE_SLICE), { stream: true }))
    }
    parts.push(decoder.decode())
  } catch {
    return null
  }
  if (parts.some((part) => part.includes('\0'))) throw new ImportError(UNKNOWN_ENCODING)
  return parts
}
