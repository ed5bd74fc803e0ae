import { ElMessage } from 'element-plus'
import type { useVaultStore } from '../../store/vault'
import { confirmDelete } from './confirmDelete'
import { TAB_STATE, type MainState, type Tab } from './mainState'

type VaultStore = ReturnType<typeof useVaultStore>

/**
 * Creates a group of the tab's kind from the pending name. Returns false
 * (after its error toast) when the trimmed name is empty. A name that is
 * already a group adds nothing but is still reported as created. Nothing is
 * written: the name reaches the file with the next record change.
 */
export function createGroup(kind: Tab, state: MainState, vault: VaultStore): boolean {
  const pending = TAB_STATE[kind].pendingGroupName
  const name = state[pending].trim()
  if (name === '') {
    ElMessage.error('请输入分组名称')
    return false
  }
  if (kind === 'passwords') vault.addPasswordGroup(name)
  else vault.addServerGroup(name)
  ElMessage.success(kind === 'passwords' ? '密码分组已创建' : '服务器分组已创建')
  state[pending] = ''
  return true
}

export function deleteGroupMessage(kind: Tab, name: string): string {
  return kind === 'passwords'
    ? `确定删除密码分组"${name}"吗？该分组下的所有密码也会被删除。`
    : `确定删除服务器分组"${name}"吗？该分组下的所有服务器也会被删除。`
}

/**
 * Deletes a group with all its records after confirmation. The tab's group
 * filter is reset only when it showed the deleted group. A failed deletion
 * shows nothing and leaves the filter alone.
 */
export async function deleteGroup(kind: Tab, name: string, state: MainState, vault: VaultStore): Promise<void> {
  if (!(await confirmDelete(deleteGroupMessage(kind, name)))) return
  try {
    if (kind === 'passwords') await vault.deletePasswordGroup(name)
    else await vault.deleteServerGroup(name)
  } catch {
    return
  }
  ElMessage.success('分组已删除')
  const filter = TAB_STATE[kind].groupFilter
  if (state[filter] === name) state[filter] = ''
}
