import { DEFAULT_SETTINGS, type NativeSettings } from '../features/settings/settings'
import { parseEnvelope, type StoredEnvelope } from '../vault/vaultDocument'
import { applyDocumentChanges } from './documentChangesReader'
import { RelayDouble, fail, ok, type Reply } from './relayDouble'

/** What the native side answers for a vault file that is not JSON. */
export const ENVELOPE_NOT_JSON = 'Vault file is not JSON'

// A small in-memory model of the native commands behind the relay double:
// one vault "file", a deterministic key derivation and a reversible
// "cipher" that refuses the wrong key the way the real one does.

interface Sealed {
  key: string
  nonce: number
  data: string
}

// In pieces: one call with a spread of a large vault's bytes would overflow the stack.
function binaryString(bytes: Uint8Array): string {
  let text = ''
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000))
  return text
}

function unseal(encryptedData: string): Sealed {
  const bytes = Uint8Array.from(atob(encryptedData), (c) => c.charCodeAt(0))
  return JSON.parse(new TextDecoder().decode(bytes)) as Sealed
}

/** A browser's request as the native side hands it to the page, without its id. */
export type BrowserRequestOf = { action: string; extensionKey?: string; [member: string]: unknown }

export class FakeNative {
  file: string | null = null
  settings: NativeSettings = { ...DEFAULT_SETTINGS }
  /** What the page last handed over with set_browser_pairings. */
  browserPairings: Array<{ extensionKey: string; programKey: string }> = []
  private saltCount = 0
  private nonce = 0
  private browserRequestId = 0
  // The page's open next_browser_request, and the requests that came while none was open.
  private listening: ((request: unknown) => void) | null = null
  private readonly queuedRequests: unknown[] = []
  private readonly openRequests = new Map<number, (answer: unknown) => void>()

  constructor(readonly relay: RelayDouble) {
    relay
      .on('vault_exists', () => ok(this.file !== null))
      .on('load_vault', () => (this.file === null ? fail('Vault does not exist') : ok(this.file)))
      .on('save_vault', (args) => {
        this.file = String(args.data)
        return ok(null)
      })
      .on('derive_key', (args) => {
        const salt = args.salt == null ? this.freshSalt() : String(args.salt)
        return ok([FakeNative.keyFor(String(args.password), salt), salt])
      })
      .on('encrypt_data', (args) => ok(this.seal(String(args.data), String(args.key))))
      .on('seal_vault', (args) => this.sealVault(args))
      .on('seal_vault_changes', (args) => this.sealVaultChanges(args))
      .on('decrypt_data', (args) => this.open(String(args.encryptedData), String(args.key)))
      .on('read_vault_salt', () => this.readEnvelope((envelope) => ok(envelope.salt)))
      .on('open_vault', (args) =>
        this.readEnvelope((envelope) => {
          if (envelope.encryptedData === null) return ok(null)
          const opened = this.open(envelope.encryptedData, String(args.key))
          return opened.ok ? opened : ok(null)
        }),
      )
      .on('generate_password', (args) => ok('x'.repeat(Number(args.length))))
      .on('load_settings', () => ok({ ...this.settings }))
      .on('save_settings', (args) => {
        this.settings = { ...(args as unknown as NativeSettings) }
        return ok({ ...this.settings })
      })
      .on('set_browser_pairings', (args) => {
        this.browserPairings = [...(args.pairings as typeof this.browserPairings)]
        return ok(this.browserPairings.length)
      })
      .on('next_browser_request', () => {
        if (this.queuedRequests.length > 0) return ok(this.queuedRequests.shift())
        return new Promise((resolve) => {
          this.listening = (request) => resolve(ok(request))
        })
      })
      .on('answer_browser_request', (args) => {
        const answer = this.openRequests.get(Number(args.id))
        this.openRequests.delete(Number(args.id))
        answer?.(args.answer)
        return ok(answer !== undefined)
      })
      .on('lock_vault', () => {
        this.held = null
        this.lockBrowserRequests()
        return ok(null)
      })
  }

  /** Hands the page a browser's request, as the socket would; resolves with the page's answer. */
  browserRequest(request: BrowserRequestOf): Promise<unknown> {
    this.browserRequestId += 1
    const id = this.browserRequestId
    const answered = new Promise<unknown>((resolve) => this.openRequests.set(id, resolve))
    this.deliver({ id, ...request })
    return answered
  }

  /** Whether the page has a next_browser_request open now. */
  get listensToBrowser(): boolean {
    return this.listening !== null
  }

  /** As the lock does: the open next_browser_request gets null, every open request an answer of its own. */
  lockBrowserRequests(): void {
    this.deliver(null)
    this.queuedRequests.length = 0
    for (const answer of this.openRequests.values()) answer({ error: 'locked' })
    this.openRequests.clear()
  }

  private deliver(request: unknown): void {
    const listening = this.listening
    this.listening = null
    if (listening) listening(request)
    else if (request !== null) this.queuedRequests.push(request)
  }

  static keyFor(password: string, salt: string): string {
    return `key(${password}|${salt})`
  }

  /** The document text held under its token since the last seal that named one. */
  held: { token: string; text: string } | null = null

  /** What seal_vault does: the document sealed under the key, written with the salt as the file. */
  sealVault(args: Record<string, unknown>) {
    const data = String(args.data)
    const encryptedData = this.seal(data, String(args.key))
    this.file = JSON.stringify({ salt: String(args.salt), encryptedData })
    this.held = typeof args.hold === 'string' ? { token: args.hold, text: data } : null
    return ok(null)
  }

  /**
   * What seal_vault_changes does: seal_vault of the text that the changes make
   * against the held one. It answers as seal_vault answers now, so a test that
   * makes seal_vault fail or wait makes every save do so.
   */
  sealVaultChanges(args: Record<string, unknown>) {
    const made =
      this.held !== null && this.held.token === args.base
        ? applyDocumentChanges(this.held.text, String(args.changes), Number(args.length))
        : null
    if (made === null) return fail('document changes do not fit the held document')
    return this.relay.answerAs('seal_vault', { data: made, key: args.key, salt: args.salt, hold: args.hold })
  }

  /** Writes a vault file holding the given document text under the password. */
  storeVault(password: string, documentText: string, salt = 'c2FsdHNhbHRzYWx0c2FsdA'): void {
    const encryptedData = this.seal(documentText, FakeNative.keyFor(password, salt))
    this.file = JSON.stringify({ salt, encryptedData })
  }

  /** The document text inside the stored vault file. */
  storedDocument(): string {
    const envelope = JSON.parse(this.file ?? 'null') as { encryptedData: string }
    return unseal(envelope.encryptedData).data
  }

  // The file's envelope members as the native side reads them (a member that is not a string
  // reads as null), or its failure.
  private readEnvelope(answer: (envelope: StoredEnvelope) => Reply): Reply {
    if (this.file === null) return fail('Vault does not exist')
    let envelope: StoredEnvelope
    try {
      envelope = parseEnvelope(this.file)
    } catch {
      return fail(ENVELOPE_NOT_JSON)
    }
    return answer(envelope)
  }

  private freshSalt(): string {
    this.saltCount += 1
    return `salt${this.saltCount}`.padEnd(22, 'A')
  }

  private seal(data: string, key: string): string {
    this.nonce += 1
    const sealed: Sealed = { key, nonce: this.nonce, data }
    return btoa(binaryString(new TextEncoder().encode(JSON.stringify(sealed))))
  }

  private open(encryptedData: string, key: string) {
    let sealed: Sealed
    try {
      sealed = unseal(encryptedData)
    } catch {
      return fail('Invalid encrypted data')
    }
    return sealed.key === key ? ok(sealed.data) : fail('aead::Error')
  }
}
