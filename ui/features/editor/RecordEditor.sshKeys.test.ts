import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { flushPromises } from '@vue/test-utils'
import { ElMessageBox } from 'element-plus'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { fail, ok } from '../../testing/relayDouble'
import { recordEditor } from '../../testing/recordEditors'
import { useVaultHarness } from '../../testing/vaultHarness'
import {
  clickButton,
  dialog,
  documentOf,
  mountMain,
  openCardMenu,
  savedDocument,
  server,
  stubClipboard,
  type MainScreen,
} from '../../testing/mountMain'

// Keys made with ssh-keygen; what the native side would answer is the key as stored.
const keys = resolve(process.cwd(), '../tests/cpp/agent/keys')
const fixture = (name: string) => readFileSync(resolve(keys, name), 'utf8')
const ED25519 = fixture('ed25519')
const ED25519_FINGERPRINT = fixture('ed25519.fingerprint').split(' ')[1]!

// A mounted screen polls for questions until it is unmounted.
const screens: MainScreen[] = []
async function mountScreen(...args: Parameters<typeof mountMain>): Promise<MainScreen> {
  const screen = await mountMain(...args)
  screens.push(screen)
  return screen
}

afterEach(() => {
  for (const screen of screens.splice(0)) screen.wrapper.unmount()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const { editor: EDITOR, field, fill, showTab, openForAdd } = recordEditor('server', { key: '.ssh-key-input textarea' })

async function pasteKey(screen: MainScreen, text: string) {
  await dialog(screen, EDITOR).find('.paste-ssh-key').trigger('click')
  await fill(screen, { key: text })
}

const reading = (sshKey: string) => ok({ sshKey, type: 'ED25519 256', fingerprint: ED25519_FINGERPRINT, publicKey: '' })

describe('a server record with an SSH key', () => {
  const h = useVaultHarness()

  it('keeps the key as the native side reads it, with 使用前确认, and hands it to the agent', async () => {
    const screen = await mountScreen(h)
    h.relay.on('read_ssh_key', () => reading(ED25519)).on('set_ssh_keys', () => ok(1))
    await openForAdd(screen)
    await fill(screen, { name: 'web', ip: '10.0.0.5:2222', username: 'root', password: 'pw' })
    await pasteKey(screen, 'pasted key text')
    await dialog(screen, EDITOR).find('.ssh-confirm input').setValue(true)
    await clickButton(screen, EDITOR, '确定')

    expect(JSON.parse(h.relay.callsOf('read_ssh_key')[0]!.argsText)).toEqual({ sshKey: 'pasted key text', name: 'web', passphrase: null })
    const [added] = savedDocument(h).servers
    expect(added).toMatchObject({ sshKey: ED25519, sshConfirm: true })
    expect(JSON.parse(h.relay.callsOf('set_ssh_keys')[0]!.argsText)).toEqual({ keys: [{ sshKey: ED25519, name: 'web', confirm: true }] })

    // The card: type and fingerprint, the public key line and the command.
    // The fingerprint is a digest of Web Crypto's, which answers in its own time.
    await vi.waitFor(() => expect(screen.wrapper.find('.ssh-key-text').text()).toBe(`ED25519 256 ${ED25519_FINGERPRINT}`))
    const writeText = stubClipboard()
    await screen.wrapper.find('.copy-public-key').trigger('click')
    await screen.wrapper.find('.copy-ssh-command').trigger('click')
    await flushPromises()
    const pub = fixture('ed25519.pub')
    expect(writeText.mock.calls.map(([text]) => text)).toEqual([pub.replace(' fixture\n', ' web'), 'ssh -p 2222 root@10.0.0.5'])
  })

  it('refuses what the native side does not read, saving nothing', async () => {
    const screen = await mountScreen(h)
    h.relay.on('read_ssh_key', () => fail('无法识别的 SSH 密钥'))
    await openForAdd(screen)
    await fill(screen, { name: 'web', ip: '10.0.0.5', username: 'root', password: 'pw' })
    await pasteKey(screen, 'not a key')
    await clickButton(screen, EDITOR, '确定')
    await new Promise((resolve) => setTimeout(resolve, 150)) // the message comes in with a transition
    expect(dialog(screen, EDITOR).find('.el-form-item__error').text()).toBe('无法识别的 SSH 密钥')
    expect(h.relay.names().filter((name) => name.startsWith('seal_vault'))).toEqual([])
  })

  it('asks once for an encrypted key\'s passphrase', async () => {
    const screen = await mountScreen(h)
    h.relay.on('read_ssh_key', (args) => (args.passphrase === 'secret' ? reading(ED25519) : fail('SSH 密钥需要口令')))
    const prompt = vi.spyOn(ElMessageBox, 'prompt').mockResolvedValueOnce({ value: 'secret', action: 'confirm' } as never)
    await openForAdd(screen)
    await fill(screen, { name: 'web', ip: '10.0.0.5', username: 'root', password: 'pw' })
    await pasteKey(screen, 'encrypted key text')
    await clickButton(screen, EDITOR, '确定')
    expect(prompt).toHaveBeenCalledTimes(1)
    expect(savedDocument(h).servers[0].sshKey).toBe(ED25519)
  })

  it('an unchanged key is not read again, and a removed one leaves the record and the agent', async () => {
    h.relay.on('set_ssh_keys', () => ok(1))
    const screen = await mountScreen(h, documentOf({ servers: [server('s1', { name: 'db', sshKey: ED25519, sshConfirm: true })] }))
    await showTab(screen)
    await openCardMenu(screen, 0, 'edit')
    expect(dialog(screen, EDITOR).find('.ssh-key-set').text()).toContain('ED25519 256')
    expect(field(screen, 'key').exists()).toBe(false) // the key's text is not shown
    await clickButton(screen, EDITOR, '确定')
    expect(h.relay.callsOf('read_ssh_key')).toEqual([])
    expect(savedDocument(h).servers[0]).toMatchObject({ sshKey: ED25519, sshConfirm: true })

    await openCardMenu(screen, 0, 'edit')
    await dialog(screen, EDITOR).find('.remove-ssh-key').trigger('click')
    await clickButton(screen, EDITOR, '确定')
    expect(Object.keys(savedDocument(h).servers[0])).not.toContain('sshKey')
    expect(Object.keys(savedDocument(h).servers[0])).not.toContain('sshConfirm')
    expect(JSON.parse(h.relay.callsOf('set_ssh_keys').at(-1)!.argsText)).toEqual({ keys: [] })
  })

  it('生成密钥 fills the field with a key made by the native side', async () => {
    const screen = await mountScreen(h)
    h.relay.on('generate_ssh_key', () => reading(ED25519))
    await openForAdd(screen)
    await fill(screen, { name: 'web' })
    await dialog(screen, EDITOR).find('.generate-ssh-key').trigger('click')
    await flushPromises()
    expect(JSON.parse(h.relay.callsOf('generate_ssh_key')[0]!.argsText)).toEqual({ name: 'web' })
    await vi.waitFor(() => expect(dialog(screen, EDITOR).find('.ssh-key-set').text()).toBe(`ED25519 256 ${ED25519_FINGERPRINT}`))
  })
})

describe('使用前确认', () => {
  const h = useVaultHarness()
  const waitForPoll = () => new Promise((resolve) => setTimeout(resolve, 500))

  it.each([
    [true, 'confirm'],
    [false, 'cancel'],
  ])('asks about each waiting signature, naming the server and the program, and answers allow=%s', async (allow) => {
    h.relay
      .on('set_ssh_keys', () => ok(1))
      .on('ssh_agent_questions', () => ok([{ id: 7, name: 'db', program: '/usr/bin/ssh' }]))
      .on('answer_ssh_question', () => ok(true))
    const confirm = vi.spyOn(ElMessageBox, 'confirm')
    if (allow) confirm.mockResolvedValue('confirm' as never)
    else confirm.mockRejectedValue('cancel')
    await mountScreen(h, documentOf({ servers: [server('s1', { name: 'db', sshKey: ED25519, sshConfirm: true })] }))
    await vi.waitFor(() => expect(h.relay.callsOf('answer_ssh_question')).toHaveLength(1), { timeout: 5000 })
    expect(confirm.mock.calls[0]!.slice(0, 2)).toEqual(['请求来自：/usr/bin/ssh', '允许 SSH 使用 db 的密钥？'])
    expect(confirm.mock.calls[0]![2]).toMatchObject({ confirmButtonText: '允许', cancelButtonText: '拒绝' })
    expect(JSON.parse(h.relay.callsOf('answer_ssh_question')[0]!.argsText)).toEqual({ id: 7, allow })
  })

  it('never asks the native side while no key asks first', async () => {
    await mountScreen(h, documentOf({ servers: [server('s1', { name: 'db', sshKey: ED25519 })] }))
    await waitForPoll()
    expect(h.relay.callsOf('ssh_agent_questions')).toEqual([])
  })
})
