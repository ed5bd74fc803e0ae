import type { RouteLocationNormalized, RouteLocationRaw } from 'vue-router'
import { useVaultStore } from '../vault/vault'

declare module 'vue-router' {
  interface RouteMeta {
    /** Only while no vault file exists (the setup screen). */
    requiresNoVault?: boolean
    /** Only while a vault file exists (the unlock screen). */
    requiresVault?: boolean
    /** Only while the vault is open (the main screen). */
    requiresUnlock?: boolean
  }
}

/**
 * Runs before every navigation, redirects included: asks the native side
 * whether a vault file exists and sends the user to the screen that fits.
 * The unlock screen's way into the vault it has just opened is let through
 * without asking.
 */
export async function vaultGuard(to: RouteLocationNormalized): Promise<true | RouteLocationRaw> {
  const vault = useVaultStore()
  if (vault.takeEntryAfterUnlock() && to.meta.requiresUnlock) return true
  const exists = await vault.checkVaultExists()
  if (to.meta.requiresNoVault && exists) return '/unlock'
  if (to.meta.requiresVault && !exists) return '/'
  if (to.meta.requiresUnlock && !vault.isUnlocked) return '/unlock'
  return true
}
