// Strengths by password text, held in memory only. A password is estimated
// once: records that keep theirs cost nothing the next time.
import { inSlices, type SliceOptions } from './slices'
import type { Estimate, Strength } from './strengthEstimator'

export class StrengthCache {
  private readonly strengths = new Map<string, Strength>()

  get size(): number {
    return this.strengths.size
  }

  get(password: string): Strength | undefined {
    return this.strengths.get(password)
  }

  /** The passwords not yet estimated, each once, in the order given. */
  missing(passwords: Iterable<string>): string[] {
    const found = new Set<string>()
    for (const password of passwords) {
      if (password !== '' && !this.strengths.has(password)) found.add(password)
    }
    return [...found]
  }

  /** Estimates the passwords not yet known, between the page's turns; false when stopped. */
  fill(passwords: Iterable<string>, estimate: Estimate, options?: SliceOptions): Promise<boolean> {
    return inSlices(this.missing(passwords), (password) => this.strengths.set(password, estimate(password)), options)
  }

  clear(): void {
    this.strengths.clear()
  }
}
