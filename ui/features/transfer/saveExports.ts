// The two exports: every record in clear CSV after a warning, and a copy of
// the encrypted vault file. The shell asks where each file goes.
import { ElCheckbox, ElMessage, ElMessageBox } from 'element-plus'
import { h, ref } from 'vue'
import type { useVaultStore } from '../../vault/vault'
import { exportFileName, passwordsCsv, serversCsv } from './csvExport'
import { saveText, saveThrough, type SaveResult } from './saveFile'
import { errorText } from '../common/errorText'

type VaultStore = ReturnType<typeof useVaultStore>

const CLEAR_TEXT_WARNING = '导出的文件将以明文保存所有密码，不加密。任何能读取该文件的人都能看到这些密码。确定导出吗？'

/** True when the person confirmed and every file was written. */
export async function exportClearText(vault: VaultStore): Promise<boolean> {
  // On unless the person wants the cells exactly as stored.
  const guardFormulas = ref(true)
  const message = () =>
    h('div', { class: 'export-warning' }, [
      h('p', CLEAR_TEXT_WARNING),
      h(
        ElCheckbox,
        {
          class: 'export-formula-guard',
          modelValue: guardFormulas.value,
          'onUpdate:modelValue': (value: unknown) => (guardFormulas.value = value === true),
        },
        () => '防止表格软件执行公式',
      ),
    ])
  try {
    await ElMessageBox.confirm(message, '警告', { confirmButtonText: '确定', cancelButtonText: '取消', type: 'warning' })
  } catch {
    return false
  }
  const options = { guardFormulas: guardFormulas.value }
  // Snapshots now, so both files show the same moment of the vault.
  const files = [{ name: exportFileName('export', 'csv'), content: passwordsCsv(vault.entries, options) }]
  if (vault.servers.length > 0) {
    files.push({ name: exportFileName('export-servers', 'csv'), content: serversCsv(vault.servers, options) })
  }
  // One after the other: one save dialog at a time.
  for (const file of files) {
    if (!reportSaved(await saveText(file.name, file.content), '导出失败: ')) return false
  }
  ElMessage.success('导出完成')
  return true
}

export async function exportBackup(vault: VaultStore): Promise<boolean> {
  const name = exportFileName('backup', 'enc')
  const backup = () =>
    vault.saveVaultBackup(name).catch((error: unknown) => {
      throw errorText(error)
    })
  const saved = reportSaved(await saveThrough(name, backup), '备份失败: ')
  if (saved) ElMessage.success('加密备份已保存')
  return saved
}

// A cancelled save dialog is the person's choice and says nothing.
function reportSaved(result: SaveResult, failurePrefix: string): boolean {
  if (result.outcome === 'failed') ElMessage.error(failurePrefix + result.reason)
  return result.outcome === 'finished'
}
