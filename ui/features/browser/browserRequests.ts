// The page's side of the browser extension: while the vault is unlocked, one
// `next_browser_request` call is always open; each request it brings is answered with
// `answer_browser_request` while the next call waits for the one after. The native side answers
// the open call with null at the lock, and the page then stops asking until the next unlock.
import { ElMessage } from 'element-plus'
import { onScopeDispose, watch } from 'vue'
import { invoke, invokePadded } from '../../bridge/bridge'
import type { useVaultStore } from '../../vault/vault'
import { operationFailed } from '../common/errorText'
import { browserName, pairQuestions, type PairQuestions } from './pairQuestions'

type VaultStore = ReturnType<typeof useVaultStore>
type Request = Record<string, unknown> & { id: number; action: string }

/** How long a failed `next_browser_request` waits before the next one. */
export const RETRY_MS = 1_000

export const NOT_PAIRED = '该浏览器扩展未连接'
export const UNKNOWN_ACTION = '不支持的请求'
export const NOT_LISTENING = '密码库已锁定'

function isRequest(value: unknown): value is Request {
  if (typeof value !== 'object' || value === null) return false
  const request = value as Record<string, unknown>
  return typeof request.id === 'number' && typeof request.action === 'string'
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))

function answer(request: Request, reply: Record<string, unknown>): Promise<void> {
  return invokePadded<boolean>('answer_browser_request', { id: request.id, answer: reply }).then(
    () => undefined,
    (error: unknown) => console.error('Browser request:', error),
  )
}

// What a request gets when it cannot be handled: a pair request is refused, any other one fails.
function refusal(request: Request, error: string): Record<string, unknown> {
  return request.action === 'pair' ? { allowed: false } : { error }
}

async function pair(vault: VaultStore, questions: PairQuestions, request: Request): Promise<Record<string, unknown>> {
  const extensionKey = request.extensionKey
  const programKey = request.programKey
  if (typeof extensionKey !== 'string' || extensionKey === '' || typeof programKey !== 'string' || programKey === '') {
    return { allowed: false }
  }
  const name = browserName(request.browser)
  if (!(await questions.ask(name, extensionKey))) return { allowed: false }
  try {
    // Stored, saved and handed to the native side before the extension hears that it may ask.
    await vault.addBrowserPairing({ name, extensionKey, programKey })
  } catch (error) {
    ElMessage.error(operationFailed(error))
    return { allowed: false }
  }
  return { allowed: true }
}

async function respond(vault: VaultStore, questions: PairQuestions, request: Request): Promise<Record<string, unknown>> {
  if (request.action === 'pair') return pair(vault, questions, request)
  const paired = vault.browserPairings.some((pairing) => pairing.extensionKey === request.extensionKey)
  if (!paired) return { error: NOT_PAIRED }
  const { answerLoginRequest } = await import('./requestAnswers')
  return (await answerLoginRequest(vault, request)) ?? { error: UNKNOWN_ACTION }
}

/**
 * Answers the browser's requests for as long as the calling scope lives and the vault is
 * unlocked. Returns the pairing questions, for the dialog that asks them.
 */
export function useBrowserRequests(vault: VaultStore): PairQuestions {
  const questions = pairQuestions()
  // Each listening run ends by itself once it stops; a new one starts at the next unlock.
  let current: { active: boolean } | null = null

  async function handle(run: { active: boolean }, request: Request): Promise<void> {
    let response: Record<string, unknown>
    try {
      response = run.active ? await respond(vault, questions, request) : refusal(request, NOT_LISTENING)
    } catch (error) {
      console.error('Browser request:', error)
      response = refusal(request, UNKNOWN_ACTION)
    }
    await answer(request, response)
  }

  async function listen(run: { active: boolean }): Promise<void> {
    while (run.active) {
      let request: unknown
      try {
        request = await invoke<unknown>('next_browser_request')
      } catch (error) {
        console.error('Browser requests:', error)
        await pause(RETRY_MS)
        continue
      }
      if (request === null) break
      if (isRequest(request)) void handle(run, request)
    }
    if (current === run) current = null
  }

  function start(): void {
    if (current !== null) return
    current = { active: true }
    void listen(current)
  }

  function stop(): void {
    if (current !== null) current.active = false
    current = null
    questions.refuseAll()
  }

  watch(
    () => vault.isUnlocked,
    (unlocked) => (unlocked ? start() : stop()),
    { immediate: true },
  )
  onScopeDispose(stop)
  return questions
}
