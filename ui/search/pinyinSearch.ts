// The list filter's pinyin addition: once the pinyin library is in, a record
// whose searched texts hold Chinese characters is also found by their pinyin
// (see pinyinForms). The library and its dictionary are large, so the main
// screen starts loading them when it mounts, and until they are in, the search
// keeps its plain text rule.
import { shallowRef } from 'vue'
import { registerRecordCache, type SearchedMembers } from './textSearch'
import { afterTwoFrames } from './frames'
import { compactQuery, formsMatch, pinyinForms, type PinyinConverter, type PinyinForms } from './pinyinForms'

type SearchedRecord = { readonly [member: string]: unknown }

const converter = shallowRef<PinyinConverter | null>(null)
let loading: Promise<void> | null = null

/** Starts loading the library once; a failed load leaves the plain rule and is tried again next time. */
export function loadPinyin(): Promise<void> {
  loading ??= import('pinyin-pro').then(
    (library) => {
      converter.value = library.pinyin
    },
    () => {
      loading = null
    },
  )
  return loading
}

// Each record's forms, made once per record object (an edit stores a new one)
// for each set of searched members, like the lowered texts of textSearch.
// Only the lowered members: a member tested as stored (a server's ip) is
// matched by its own characters alone.
const formsByMembers = new WeakMap<SearchedMembers, WeakMap<SearchedRecord, readonly PinyinForms[]>>()

function formsFor(members: SearchedMembers): WeakMap<SearchedRecord, readonly PinyinForms[]> {
  let byRecord = formsByMembers.get(members)
  if (byRecord === undefined) {
    byRecord = new WeakMap()
    formsByMembers.set(members, byRecord)
    registerRecordCache(byRecord)
  }
  return byRecord
}

function formsOf(
  record: SearchedRecord,
  members: SearchedMembers,
  byRecord: WeakMap<SearchedRecord, readonly PinyinForms[]>,
  convert: PinyinConverter,
): readonly PinyinForms[] {
  let forms = byRecord.get(record)
  if (forms === undefined) {
    const found: PinyinForms[] = []
    for (const name of members.lowered) {
      const value = record[name]
      const made = typeof value === 'string' ? pinyinForms(value, convert) : null
      if (made !== null) found.push(made)
    }
    forms = found
    byRecord.set(record, forms)
  }
  return forms
}

export type PinyinMatcher = (record: SearchedRecord) => boolean

/**
 * The pinyin test for one query (lower-cased by the caller), or null while the
 * library is not in or the query is only blanks. Reading it inside a computed
 * makes that computed run again when the library arrives.
 */
export function pinyinMatcher(loweredQuery: string, members: SearchedMembers): PinyinMatcher | null {
  const convert = converter.value
  if (convert === null) return null
  const query = compactQuery(loweredQuery)
  if (query === '') return null
  const byRecord = formsFor(members)
  return (record) => {
    const forms = formsOf(record, members, byRecord, convert)
    for (let i = 0; i < forms.length; i++) {
      if (formsMatch(forms[i]!, query)) return true
    }
    return false
  }
}

// A conversion takes a fraction of a millisecond: a few milliseconds' worth per task.
const WARM_SLICE_MS = 8

/**
 * Makes the forms of the records ahead of the first query, once the frame now
 * being drawn is on the screen, a few milliseconds of work per task so that
 * typing and drawing go on meanwhile. Does nothing before the library is in.
 */
export async function warmPinyin(records: readonly SearchedRecord[], members: SearchedMembers): Promise<void> {
  const convert = converter.value
  if (convert === null) return
  await afterTwoFrames()
  const byRecord = formsFor(members)
  let sliceStart = performance.now()
  for (let i = 0; i < records.length; i++) {
    formsOf(records[i]!, members, byRecord, convert)
    if (performance.now() - sliceStart > WARM_SLICE_MS) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      sliceStart = performance.now()
    }
  }
}
