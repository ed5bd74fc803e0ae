import { ElMessage, type FormInstance } from 'element-plus'
import { reactive, ref, shallowRef, useTemplateRef, watch, type Ref, type UnwrapRef } from 'vue'
import { operationFailed } from './failure'
import { NEW_GROUP } from './mainState'

/** An editor's fields, in the order an added record stores them; `group` may be NEW_GROUP. */
export type EditorForm = Record<string, string> & { group: string }

/** What a save hands to the store: the fields, with no group as undefined. */
export type EditorValues<F extends EditorForm> = Omit<F, 'group'> & { group: string | undefined }

export interface RecordEditorOptions<R extends { id: string }, F extends EditorForm> {
  emptyForm: () => F
  /** The form filled from a stored record. */
  formOf: (record: R) => F
  /** Fields that must not be empty; their values are taken as typed, never trimmed. */
  required: readonly (keyof F & string)[]
  /** The new-group name being typed, shared with the create-group dialog of this kind. */
  pendingGroupName: Ref<string>
  addGroup: (name: string) => void
  add: (values: EditorValues<F>) => Promise<unknown>
  update: (id: string, values: EditorValues<F>) => Promise<void>
  messages: { added: string; updated: string }
}

// What the password and server editors share: opening for an add or an edit,
// the save steps, and emptying the form on every closing, whatever caused it.
// The inline rules of the form only mark the required fields; the save makes
// its own check and never waits for them.
export function useRecordEditor<R extends { id: string }, F extends EditorForm>(options: RecordEditorOptions<R, F>) {
  const visible = ref(false)
  const edited = shallowRef<R | null>(null)
  const form = reactive(options.emptyForm()) as UnwrapRef<F> & EditorForm
  // The editor's template names its form with ref="editorForm".
  const formRef = useTemplateRef<FormInstance>('editorForm')
  let saving = false

  function openForAdd(): void {
    visible.value = true
  }

  function openForEdit(record: R): void {
    edited.value = record
    Object.assign(form, options.formOf(record))
    visible.value = true
  }

  function reset(): void {
    Object.assign(form, options.emptyForm())
    options.pendingGroupName.value = ''
    edited.value = null
    formRef.value?.clearValidate()
  }

  watch(visible, (open) => {
    if (!open) reset()
  })

  async function save(): Promise<void> {
    if (saving) return
    if (options.required.some((name) => form[name] === '')) {
      ElMessage.error('请填写必填项')
      return
    }
    let group = form.group ?? ''
    if (group === NEW_GROUP) {
      group = options.pendingGroupName.value.trim()
      if (group === '') {
        ElMessage.error('请输入分组名称')
        return
      }
      options.addGroup(group)
    }
    // A group given with no value leaves an added record without one and
    // removes it from an edited record.
    const values = { ...form, group: group === '' ? undefined : group } as EditorValues<F>
    saving = true
    try {
      if (edited.value) {
        await options.update(edited.value.id, values)
        ElMessage.success(options.messages.updated)
      } else {
        await options.add(values)
        ElMessage.success(options.messages.added)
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
