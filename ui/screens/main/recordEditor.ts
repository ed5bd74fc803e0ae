import { ElMessage, type FormInstance, type FormRules } from 'element-plus'
import { reactive, ref, shallowRef, useTemplateRef, watch } from 'vue'
import type { useVaultStore } from '../../store/vault'
import { operationFailed } from './failure'
import { NEW_GROUP, type TabState } from './mainState'
import type { EditorValues, RecordKind, StoredRecord } from './recordKinds'

type VaultStore = ReturnType<typeof useVaultStore>

/** The editor's texts: the kind's fields, then `group` (which may be NEW_GROUP) and `notes`, in the order an added record stores them. */
export type EditorForm = Record<string, string>

function emptyForm(kind: RecordKind): EditorForm {
  return Object.fromEntries([...kind.fields.map((field) => [field.name, '']), ['group', ''], ['notes', '']])
}

function formOf(kind: RecordKind, record: StoredRecord): EditorForm {
  const text = (value: unknown): string => (typeof value === 'string' ? value : '')
  return Object.fromEntries([
    ...kind.fields.map((field) => [field.name, text(record[field.name])]),
    ['group', text(record.group)],
    ['notes', text(record.notes)],
  ])
}

/** The inline rules only mark the required fields; the save makes its own check. */
export function editorRules(kind: RecordKind): FormRules {
  return Object.fromEntries(
    kind.fields
      .filter((field) => field.requiredMessage)
      .map((field) => [field.name, [{ required: true, message: field.requiredMessage, trigger: 'blur' }]]),
  )
}

// The editor of one kind: opening for an add or an edit, the save steps, and
// emptying the form (and the tab's pending group name) on every closing,
// whatever caused it.
export function useRecordEditor(kind: RecordKind, tab: TabState, vault: VaultStore) {
  const visible = ref(false)
  const edited = shallowRef<StoredRecord | null>(null)
  const form = reactive(emptyForm(kind))
  // The editor's template names its form with ref="editorForm".
  const formRef = useTemplateRef<FormInstance>('editorForm')
  const required = kind.fields.filter((field) => field.requiredMessage).map((field) => field.name)
  let saving = false

  function openForAdd(): void {
    visible.value = true
  }

  function openForEdit(record: StoredRecord): void {
    edited.value = record
    Object.assign(form, formOf(kind, record))
    visible.value = true
  }

  function reset(): void {
    Object.assign(form, emptyForm(kind))
    tab.pendingGroupName = ''
    edited.value = null
    formRef.value?.clearValidate()
  }

  watch(visible, (open) => {
    if (!open) reset()
  })

  async function save(): Promise<void> {
    if (saving) return
    // Values are taken as typed, never trimmed.
    if (required.some((name) => form[name] === '')) {
      ElMessage.error('请填写必填项')
      return
    }
    let group = form.group ?? ''
    if (group === NEW_GROUP) {
      group = tab.pendingGroupName.trim()
      if (group === '') {
        ElMessage.error('请输入分组名称')
        return
      }
      kind.addGroup(vault, group)
    }
    // A group given with no value leaves an added record without one and
    // removes it from an edited record.
    const values: EditorValues = { ...form, group: group === '' ? undefined : group }
    saving = true
    try {
      if (edited.value) {
        await kind.update(vault, edited.value.id, values)
        ElMessage.success(kind.texts.updated)
      } else {
        await kind.add(vault, values)
        ElMessage.success(kind.texts.added)
      }
    } catch (error) {
      ElMessage.error(operationFailed(error))
      return
    } finally {
      saving = false
    }
    visible.value = false
  }

  return { visible, edited, form, openForAdd, openForEdit, save }
}
