import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, vi } from 'vitest'
import { afterFirstCards } from '../search/frames'
import { useVaultStore } from '../vault/vault'
import { FakeNative } from './fakeNative'
import { RelayDouble } from './relayDouble'

export const PASSWORD = 'correct horse 电池'
export const SALT = 'c2FsdHNhbHRzYWx0c2FsdA'

export interface VaultHarness {
  relay: RelayDouble
  native: FakeNative
  store: ReturnType<typeof useVaultStore>
  /** Writes a vault file with this document, unlocks it, waits until its handover after the first cards and forgets the calls so far. */
  open(documentText?: string): Promise<void>
}

/**
 * Gives each test a fresh vault store talking to a fake native side through
 * the relay double. Call at the top of a describe block.
 */
export function useVaultHarness(): VaultHarness {
  const harness = {} as VaultHarness
  beforeEach(() => {
    const pinia = createPinia()
    setActivePinia(pinia)
    harness.relay = new RelayDouble().install()
    harness.native = new FakeNative(harness.relay)
    harness.store = useVaultStore()
    harness.open = async (documentText = '{"entries":[],"servers":[],"passwordGroups":[],"serverGroups":[]}') => {
      harness.native.storeVault(PASSWORD, documentText, SALT)
      await harness.store.unlockVault(PASSWORD)
      // What the unlock hands over after the first cards is sent before the calls are forgotten.
      // Meanwhile an earlier test's screen, still mounted, may have made its own store container
      // the active one.
      await afterFirstCards()
      setActivePinia(pinia)
      harness.relay.clearCalls()
    }
  })
  // A test's unlocks hand over after the first cards, to this test's relay (no frame comes while
  // the test's clock is a fake one).
  afterEach(async () => {
    if (!vi.isFakeTimers()) await afterFirstCards()
    harness.relay.uninstall()
  })
  return harness
}

/** A promise with its settle functions, to hold a command's answer back. */
export function gate<T = void>() {
  let open!: (value: T) => void
  const promise = new Promise<T>((resolve) => {
    open = resolve
  })
  return { promise, open }
}
