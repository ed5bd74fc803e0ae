// The database content every fixture holds, and what an import of it must give.
export const PASSWORD = 'correct horse 电池'

const at = (text) => new Date(text)
export const T0 = at('2024-01-02T03:04:05Z')
export const T1 = at('2024-02-03T04:05:06Z')
export const T2 = at('2024-03-04T05:06:07Z')
export const T3 = at('2024-04-05T06:07:08Z')

export const OTP = 'otpauth://totp/corp?secret=JBSWY3DPEHPK3PXP&period=30&digits=6'

// The import's answer for the content above, in file order (the root group's entries first, then
// each group's in order).
export const EXPECTED = {
  entries: [
    {
      title: '根条目', username: 'root@example.com', password: '根密码1', url: 'https://example.com',
      notes: '', group: '', otp: '', history: [], createdAt: T0.getTime(), updatedAt: T0.getTime(),
    },
    {
      title: '公司邮箱', username: 'zhang@corp.example', password: 'new-pass-3', url: '',
      notes: '第一行\n第二行\n\n导入的附加字段：\n标签: mail, work\n工号: 1234',
      group: '邮件', otp: OTP,
      history: [
        { password: 'old-pass-2', changedAt: T3.getTime() },
        { password: 'old-pass-1', changedAt: T2.getTime() },
      ],
      createdAt: T0.getTime(), updatedAt: T3.getTime(),
    },
    {
      title: '论坛', username: 'me', password: 'p@ss<&>"', url: 'https://bbs.example/login?a=1&b=2',
      notes: '', group: '个人',
      otp: 'otpauth://totp/%E8%AE%BA%E5%9D%9B?secret=JBSWY3DPEHPK3PXP&period=30&digits=8',
      history: [], createdAt: T1.getTime(), updatedAt: T1.getTime(),
    },
  ],
  attachmentsLeftOut: 1,
}
