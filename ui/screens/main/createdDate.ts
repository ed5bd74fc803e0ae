// One formatter for every card: making a new one per call (as toLocaleDateString
// does) costs milliseconds each in the web view.
const zhCNDate = new Intl.DateTimeFormat('zh-CN')

/** A record's creation day in local time, zh-CN numeric form: 2025/3/7. */
export function createdDate(createdAt: number): string {
  return zhCNDate.format(new Date(createdAt))
}
