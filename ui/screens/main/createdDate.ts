/** A record's creation day in local time, zh-CN numeric form: 2025/3/7. */
export function createdDate(createdAt: number): string {
  return new Date(createdAt).toLocaleDateString('zh-CN')
}
