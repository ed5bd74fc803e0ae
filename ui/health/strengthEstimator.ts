// The password strength estimator with its dictionaries: several megabytes,
// loaded the first time a strength is asked for and kept for the page.
import { weakReason } from './weakReasons'

export type Score = 0 | 1 | 2 | 3 | 4

export interface Strength {
  score: Score
  /** Why it is weak, in the report's words, when the estimator says. */
  reason?: string
}

export type Estimate = (password: string) => Strength

let loading: Promise<Estimate> | undefined

async function load(): Promise<Estimate> {
  const [{ ZxcvbnFactory }, common, english] = await Promise.all([
    import('@zxcvbn-ts/core'),
    import('@zxcvbn-ts/language-common'),
    import('@zxcvbn-ts/language-en'),
  ])
  // No translations: the feedback then carries keys, which weakReasons maps.
  const estimator = new ZxcvbnFactory({
    dictionary: { ...common.dictionary, ...english.dictionary },
    graphs: common.adjacencyGraphs,
  })
  return (password) => {
    const { score, feedback } = estimator.check(password)
    const reason = weakReason(password, feedback.warning, feedback.suggestions)
    return reason === undefined ? { score } : { score, reason }
  }
}

export function loadEstimator(): Promise<Estimate> {
  loading ??= load().catch((error: unknown) => {
    loading = undefined
    throw error
  })
  return loading
}
