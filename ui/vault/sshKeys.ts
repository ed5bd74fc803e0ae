import { invoke, invokePadded } from '../bridge/bridge'

// The native side's SSH key commands: reading a pasted key into the form a record keeps,
// making one, and handing the unlocked vault's keys to the agent.

/** What `read_ssh_key` and `generate_ssh_key` answer. */
export interface SshKeyReading {
  /** The key as the record keeps it: an unencrypted OpenSSH private key. */
  sshKey: string
  type: string
  fingerprint: string
  publicKey: string
}

/** The native texts of an encrypted key read without (or with the wrong) passphrase. */
export const NEEDS_PASSPHRASE = 'SSH 密钥需要口令'
export const WRONG_PASSPHRASE = 'SSH 密钥的口令不对'

export function readSshKey(sshKey: string, name: string, passphrase?: string): Promise<SshKeyReading> {
  return invokePadded<SshKeyReading>('read_ssh_key', { sshKey, name, passphrase: passphrase ?? null })
}

export function generateSshKey(name: string): Promise<SshKeyReading> {
  return invoke<SshKeyReading>('generate_ssh_key', { name })
}

interface AgentKey {
  sshKey: string
  name: string
  confirm: boolean
}

function agentKeysOf(servers: readonly { [member: string]: unknown }[]): AgentKey[] {
  const keys: AgentKey[] = []
  for (const server of servers) {
    if (typeof server.sshKey !== 'string' || server.sshKey === '') continue
    keys.push({ sshKey: server.sshKey, name: String(server.name ?? ''), confirm: server.sshConfirm === true })
  }
  return keys
}

/**
 * Hands the agent the keys of these server records in place of those it had. A vault that never
 * had a key calls nothing, so that the native side hears of SSH keys only where there are some.
 */
export function agentKeyHandover() {
  let handed = false
  return (servers: readonly { [member: string]: unknown }[]): void => {
    const keys = agentKeysOf(servers)
    if (keys.length === 0 && !handed) return
    handed = keys.length > 0
    invokePadded<number>('set_ssh_keys', { keys }).catch((error: unknown) => console.error('SSH agent:', error))
  }
}
