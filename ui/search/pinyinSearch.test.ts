import { afterEach, describe, expect, it, vi } from 'vitest'
import { computed } from 'vue'
import { entry, server } from '../testing/fixtures'
import { RECORD_KINDS } from '../features/common/recordKinds'
import { visibleRecords } from './visibleRecords'
import { forgetSearchedRecords } from './textSearch'
import { loadPinyin, warmPinyin } from './pinyinSearch'

// The real library, watched: how often it converts a text.
const converted = vi.hoisted(() => ({ texts: [] as string[] }))
vi.mock('pinyin-pro', async (importOriginal) => {
  const real = await importOriginal<typeof import('pinyin-pro')>()
  const pinyin = ((text: string, options: never) => {
    converted.texts.push(text)
    return real.pinyin(text, options)
  }) as typeof real.pinyin
  return { ...real, pinyin }
})

afterEach(() => {
  converted.texts.length = 0
})

const shownEntries = (entries: ReturnType<typeof entry>[], search: string) =>
  visibleRecords(entries, search, '', RECORD_KINDS.entry.searched).map((record) => record.id)

// Runs first: the module's library is loaded by the tests after this one.
describe('before the pinyin library is in', () => {
  it('keeps the plain text rule, and a list computed meanwhile takes pinyin in once it arrives', async () => {
    const entries = [entry('wechat', { title: '微信' }), entry('mail', { title: 'Wx Mail' })]
    const search = computed(() => shownEntries(entries, 'wx'))
    expect(search.value).toEqual(['mail'])
    expect(shownEntries(entries, '微')).toEqual(['wechat'])

    await loadPinyin()
    expect(search.value).toEqual(['wechat', 'mail'])
  })
})

describe('pinyin search of the list', () => {
  it.each([
    // record title, query, found
    ['微信', 'weixin', true],
    ['微信', 'wx', true],
    ['微信', 'WX', true],
    ['微信', 'WeiXin', true],
    ['微信', 'xin', true],
    ['微信', 'wei xin', true],
    ['微信', 'weix', true],
    ['微信', 'wēixìn', true],
    ['绿色', 'lvse', true],
    ['绿色', 'lǜsè', true],
    // polyphonic characters read as the word has them
    ['招商银行', 'zhaoshangyinhang', true],
    ['招商银行', 'zhaoshang', true],
    ['招商银行', 'zsyh', true],
    ['招商银行', 'yinhang', true],
    ['招商银行', 'yinxing', false],
    ['重庆', 'chongqing', true],
    ['重庆', 'cq', true],
    ['重庆', 'zhongqing', false],
    ['长城宽带', 'changcheng', true],
    // mixed with Latin text, which stands as written
    ['招商银行 App', 'zsyhapp', true],
    ['招商银行 App', 'zhaoshangyinhang app', true],
    ['招商银行 App', 'ZSYH App', true],
    ['招商银行 App', 'app', true],
    ['GitHub 微信', 'githubwx', true],
    ['GitHub 微信', 'hubwei', true],
    ['Café 微信', 'cafewx', true],
    // no match begins inside a syllable, and a Latin title has no pinyin
    ['微信', 'eix', false],
    ['微信', 'ei', false],
    ['招商银行', 'ang', false],
    ['招商银行', 'wx', false],
    ['GitHub', 'gh', false],
    ['微信', ' ', false],
  ])('%j searched for %j: found %s', (title, query, found) => {
    const entries = [entry('record', { title, username: 'someone' })]
    expect(shownEntries(entries, query)).toEqual(found ? ['record'] : [])
  })

  it('looks at every searched member, and at those alone', () => {
    const entries = [
      entry('by-user', { title: 'Bank', username: '张三' }),
      entry('by-notes', { title: 'Shop', username: 'x', notes: '微信' }),
      entry('by-group', { title: 'Mail', username: 'y', group: '微信' }),
    ]
    expect(shownEntries(entries, 'zs')).toEqual(['by-user'])
    expect(shownEntries(entries, 'wx')).toEqual([])

    const servers = [
      server('prod', { name: '生产数据库', ip: '10.0.0.1', domain: '', username: 'root' }),
      server('ip', { name: 'db', ip: '十.0.0.1', domain: '', username: 'root' }),
    ]
    const shownServers = (search: string) =>
      visibleRecords(servers, search, '', RECORD_KINDS.server.searched).map((record) => record.id)
    expect(shownServers('scsjk')).toEqual(['prod'])
    expect(shownServers('shengchan')).toEqual(['prod'])
    expect(shownServers('shi')).toEqual([])
  })

  it('keeps every Latin match of today, in stored order, with pinyin matches among them', () => {
    const entries = [
      entry('wechat', { title: '微信', username: 'me' }),
      entry('weibo', { title: 'Weibo', username: 'wb' }),
      entry('bank', { title: '招商银行', username: 'wei@example.com' }),
      entry('taobao', { title: '淘宝', username: 'tb' }),
    ]
    expect(shownEntries(entries, 'wei')).toEqual(['wechat', 'weibo', 'bank'])
    expect(shownEntries(entries, 'wei').filter((id) => id !== 'wechat')).toEqual(['weibo', 'bank'])
  })

  it('converts each record once, ahead of the queries when warmed, and an edited record again', async () => {
    const records = [entry('a', { title: '微信', username: 'me' }), entry('b', { title: '淘宝', username: '张三' })]
    await warmPinyin(records, RECORD_KINDS.entry.searched)
    expect(converted.texts).toEqual(['微信', '淘宝', '张三'])

    for (const query of ['w', 'wx', 'wei', 'tb', 'zhang']) shownEntries(records, query)
    expect(converted.texts).toHaveLength(3)

    const edited = [{ ...records[0]!, title: '微博' }, records[1]!]
    expect(shownEntries(edited, 'wb')).toEqual(['a'])
    expect(converted.texts).toEqual(['微信', '淘宝', '张三', '微博'])
  })

  it('makes no forms before the frame being drawn and the one after it are over', async () => {
    // Frames come when the test says: the warming must not cost the main screen's first cards.
    const frames: FrameRequestCallback[] = []
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback))
    const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0))
    const drawFrame = async () => {
      for (const callback of frames.splice(0)) callback(performance.now())
      await nextTask()
    }
    try {
      const warming = warmPinyin([entry('a', { title: '微信' })], RECORD_KINDS.entry.searched)
      await nextTask()
      expect(converted.texts).toEqual([])
      await drawFrame()
      expect(converted.texts).toEqual([])
      await drawFrame()
      await warming
      expect(converted.texts).toEqual(['微信'])
    } finally {
      vi.unstubAllGlobals()
    }
  })

  it('keeps no forms of a record the search was told to forget', async () => {
    const record = entry('a', { title: '微信' })
    await warmPinyin([record], RECORD_KINDS.entry.searched)
    expect(shownEntries([record], 'wx')).toEqual(['a'])
    forgetSearchedRecords([record])
    record.title = ''
    expect(shownEntries([record], 'wx')).toEqual([])
  })
})
