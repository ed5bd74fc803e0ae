// The browser extensions allowed to ask the open vault for logins. Each pairing is kept in the
// vault document's `browserPairings` and handed to the native side, which opens and seals the
// extension's boxed messages with it; the native side forgets them all at the lock.
import type { ShallowRef } from 'vue'
import { invokePadded } from '../bridge/bridge'
import { withItemRestored, withoutItem } from './undo'

export interface BrowserPairing {
  /** Random version-4 UUID. */
  id: string
  /** The browser that asked, as its extension named it. */
  name: string
  /** The extension's public key, standard Base64. */
  extensionKey: string
  /** The program's secret key for this pairing, made by the native side; standard Base64. */
  programKey: string
  /** When it was allowed, as an ISO 8601 time. */
  created: string
}

/** What a pair request brings: the pairing without its id and time. */
export type NewBrowserPairing = Pick<BrowserPairing, 'name' | 'extensionKey' | 'programKey'>

const TEXT_MEMBERS = ['id', 'name', 'extensionKey', 'programKey', 'created'] as const

/** A pairing read from a document; anything else in the list is kept aside as it was. */
export function isBrowserPairing(value: unknown): value is BrowserPairing {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false
  const members = value as Record<string, unknown>
  return TEXT_MEMBERS.every((name) => typeof members[name] === 'string') && members.extensionKey !== '' && members.programKey !== ''
}

/** Tells the native side which extensions it answers now: these, and no others. */
export function handOverPairings(pairings: readonly BrowserPairing[]): Promise<number> {
  return invokePadded<number>('set_browser_pairings', {
    pairings: pairings.map(({ extensionKey, programKey }) => ({ extensionKey, programKey })),
  })
}

export interface PairingState {
  browserPairings: ShallowRef<BrowserPairing[]>
  /** Saves; when the save fails, runs the undo (unless the vault was locked or opened since) and passes the error on. */
  saveOrUndo(undo: () => void): Promise<void>
}

export function browserPairingOperations(state: PairingState) {
  const pairings = state.browserPairings

  /**
   * Keeps a new pairing (in place of one the same extension had), saves the vault and hands the
   * pairings over. A failed save takes the change back; either failure is passed on.
   */
  async function addBrowserPairing(members: NewBrowserPairing): Promise<BrowserPairing> {
    const pairing: BrowserPairing = { id: crypto.randomUUID(), ...members, created: new Date().toISOString() }
    const index = pairings.value.findIndex((other) => other.extensionKey === members.extensionKey)
    const previous = index < 0 ? undefined : pairings.value[index]
    const changed = [...pairings.value]
    if (index < 0) changed.push(pairing)
    else changed[index] = pairing
    pairings.value = changed
    await state.saveOrUndo(() => {
      pairings.value = previous ? withItemRestored(pairings.value, pairing, previous) : withoutItem(pairings.value, pairing)
    })
    await handOverPairings(pairings.value)
    return pairing
  }

  /** Forgets a pairing, saves the vault and hands the rest over: the extension is refused from then on. */
  async function removeBrowserPairing(id: string): Promise<void> {
    const index = pairings.value.findIndex((pairing) => pairing.id === id)
    if (index < 0) return
    const removed = pairings.value[index]!
    pairings.value = withoutItem(pairings.value, removed)
    await state.saveOrUndo(() => {
      if (!pairings.value.includes(removed)) {
        const restored = [...pairings.value]
        restored.splice(Math.min(index, restored.length), 0, removed)
        pairings.value = restored
      }
    })
    await handOverPairings(pairings.value)
  }

  return { addBrowserPairing, removeBrowserPairing }
}
