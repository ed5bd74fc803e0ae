import { inject, reactive, type InjectionKey } from 'vue'

export type Tab = 'passwords' | 'servers'

/** The editors' group option that asks for a new group; never stored in a record. */
export const NEW_GROUP = '__new_group__'

/**
 * What the main screen remembers while it is shown: the tab, each tab's
 * search text, group filter and revealed passwords, and the names being
 * typed for new groups (each shared by the create-group dialog and the
 * editor of its kind). Made fresh every time the screen is entered.
 */
export interface MainState {
  activeTab: Tab
  entrySearch: string
  serverSearch: string
  passwordGroupFilter: string
  serverGroupFilter: string
  revealedEntryIds: Set<string>
  revealedServerIds: Set<string>
  pendingPasswordGroupName: string
  pendingServerGroupName: string
}

export function createMainState(): MainState {
  return reactive({
    activeTab: 'passwords',
    entrySearch: '',
    serverSearch: '',
    passwordGroupFilter: '',
    serverGroupFilter: '',
    revealedEntryIds: new Set<string>(),
    revealedServerIds: new Set<string>(),
    pendingPasswordGroupName: '',
    pendingServerGroupName: '',
  }) as MainState
}

/** Which members of the state belong to each tab. */
export const TAB_STATE = {
  passwords: { search: 'entrySearch', groupFilter: 'passwordGroupFilter', pendingGroupName: 'pendingPasswordGroupName' },
  servers: { search: 'serverSearch', groupFilter: 'serverGroupFilter', pendingGroupName: 'pendingServerGroupName' },
} as const satisfies Record<Tab, Record<string, keyof MainState>>

export const mainStateKey: InjectionKey<MainState> = Symbol('main screen state')

export function useMainState(): MainState {
  const state = inject(mainStateKey)
  if (!state) throw new Error('main screen state is not provided')
  return state
}

export function toggleId(ids: Set<string>, id: string): void {
  if (ids.has(id)) ids.delete(id)
  else ids.add(id)
}
