// Test fixtures: stored records and vault documents in the shape the store reads.

export function entry(id: string, members: Record<string, unknown> = {}) {
  return { title: id, username: `${id}-user`, password: `${id}-pw`, notes: '', id, createdAt: 0, updatedAt: 0, ...members }
}

export function server(id: string, members: Record<string, unknown> = {}) {
  return {
    name: id,
    ip: '10.0.0.1',
    domain: '',
    username: `${id}-user`,
    password: `${id}-pw`,
    notes: '',
    id,
    createdAt: 0,
    updatedAt: 0,
    ...members,
  }
}

export function documentOf(parts: {
  entries?: unknown[]
  servers?: unknown[]
  passwordGroups?: string[]
  serverGroups?: string[]
}): string {
  return JSON.stringify({
    entries: parts.entries ?? [],
    servers: parts.servers ?? [],
    passwordGroups: parts.passwordGroups ?? [],
    serverGroups: parts.serverGroups ?? [],
  })
}
