// Reads a chosen CSV file into what an import would do, before anything in
// the vault changes: the entries to add, the groups to create, and the rows
// left out with the reason why.
import Papa from 'papaparse'
import type { NewPasswordEntry, PasswordEntry } from '../store/vaultDocument'
import { detectFormat, hostOf, type MappedRow } from './csvFormats'

export type SkipReason = 'duplicate' | 'empty' | 'unsupported' | 'incomplete'

export interface ImportPlan {
  format: string
  entries: NewPasswordEntry[]
  /** Groups the entries name that the vault does not have yet, in order of first use. */
  newGroups: string[]
  skipped: Record<SkipReason, number>
}

export class ImportError extends Error {}

export const UNRECOGNISED_FORMAT = '无法识别的文件格式'

/**
 * Plans the import of a CSV text against the entries already in the vault.
 * Throws an ImportError that says what is wrong when the text is not CSV or
 * its header names no known format.
 */
export function planImport(text: string, existing: readonly PasswordEntry[], groups: readonly string[]): ImportPlan {
  const { rows, error } = parseCsv(text)
  const header = rows.shift()
  // A file that does not start with a known header is not judged as CSV at all.
  const format = header ? detectFormat(header) : null
  if (!header || !format) throw new ImportError(UNRECOGNISED_FORMAT)
  if (error) throw new ImportError(error)
  const columns = new Map(header.map((name, index) => [name.trim().toLowerCase(), index]))

  const plan: ImportPlan = {
    format: format.name,
    entries: [],
    newGroups: [],
    skipped: { duplicate: 0, empty: 0, unsupported: 0, incomplete: 0 },
  }
  const seen = new Set(existing.map((entry) => identity(entry)))
  for (const row of rows) {
    if (row.every((value) => value.trim() === '')) {
      plan.skipped.empty += 1
      continue
    }
    const result = format.map((column) => row[columns.get(column) ?? -1] ?? '')
    if (result.kind === 'unsupported') {
      plan.skipped.unsupported += 1
      continue
    }
    const fields = withTitle(result.fields)
    if (fields.title === '' || fields.username === '' || fields.password === '') {
      plan.skipped.incomplete += 1
      continue
    }
    const key = identity(fields)
    if (seen.has(key)) {
      plan.skipped.duplicate += 1
      continue
    }
    seen.add(key)
    plan.entries.push(toEntry(fields))
    if (fields.group !== '' && !groups.includes(fields.group) && !plan.newGroups.includes(fields.group)) {
      plan.newGroups.push(fields.group)
    }
  }
  return plan
}

function parseCsv(text: string): { rows: string[][]; error: string | null } {
  const result = Papa.parse<string[]>(text, { delimiter: ',', skipEmptyLines: false })
  const rows = result.data
  // The line break that ends the last line does not start an empty row.
  const last = rows.at(-1)
  if (rows.length > 1 && last?.length === 1 && last[0] === '') rows.pop()
  const error = result.errors[0]
  return { rows, error: error ? describeParseError(text, error) : null }
}

function describeParseError(text: string, error: Papa.ParseError): string {
  const problem = error.type === 'Quotes' ? '引号不成对' : '格式不正确'
  if (typeof error.index === 'number') {
    const line = text.slice(0, error.index).split('\n').length
    return `无法读取 CSV 文件：第 ${line} 行${problem}`
  }
  return `无法读取 CSV 文件：第 ${(error.row ?? 0) + 1} 条记录${problem}`
}

function withTitle(fields: MappedRow): MappedRow {
  return fields.title.trim() === '' && fields.url !== '' ? { ...fields, title: hostOf(fields.url) } : fields
}

// Entries with the same title, user name and password are the same entry.
function identity(entry: { title: string; username: string; password: string }): string {
  return JSON.stringify([entry.title, entry.username, entry.password])
}

function toEntry(fields: MappedRow): NewPasswordEntry {
  // Members in the order the editor writes them; no group member at all without a group.
  const group = fields.group !== '' ? { group: fields.group } : {}
  const url = fields.url !== '' ? { url: fields.url } : {}
  return { title: fields.title, username: fields.username, password: fields.password, ...group, notes: fields.notes, ...url }
}
