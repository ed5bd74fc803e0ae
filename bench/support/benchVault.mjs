// The benchmarks' vault: as many password entries as server records, with groups, notes in
// Chinese and Latin, and titles that a pinyin search finds; written the way the interface writes
// it, through the program's own commands (lockwren-invoke).
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { INVOKE, vaultPath } from '../../tests/e2e/harness.mjs';

export const PASSWORD = 'Bench-Master-1';

const PLATFORMS = [
  'GitHub', 'Gmail', 'Twitter', '微信', '淘宝', 'Amazon', 'Netflix', 'Slack', 'Dropbox', '支付宝',
  'Apple ID', 'Steam', 'LinkedIn', 'Reddit', 'Notion', 'Figma', '京东', '微博', '知乎', 'Bilibili',
  'Outlook', 'Zoom', 'Jira', 'GitLab', 'Docker Hub', 'npm', 'PayPal', 'Spotify', '网易邮箱', 'QQ',
];
const PASSWORD_GROUPS = [
  '工作', '个人', '金融', '社交', '购物', '游戏', '开发', '学习', '家庭', '旅行', '娱乐', '邮箱',
  'Archive', 'Banking', 'Cloud', 'Clients', 'Design', 'Domains', 'Family', 'Forums', 'Health', 'Hosting',
  'Infra', 'Legal', 'Media', 'News', 'Open Source', 'Personal', 'Projects', 'Research', 'School',
  'Shopping', 'Social', 'Streaming', 'Travel', 'Utilities',
];
const SERVER_GROUPS = [
  '生产', '测试', '预发布', '开发', '数据库', '缓存', '监控', '日志', '备份', '跳板机', 'Alpha', 'Beta',
  'CI', 'DMZ', 'Edge', 'Frankfurt', 'Gateway', 'Legacy', 'Mail', 'Office', 'Queue', 'Singapore',
  'Staging', 'Tokyo',
];
const SERVER_ROLES = ['web', 'db', 'cache', 'api', 'worker', 'gateway', 'mail', 'ci'];
const DAY = 86_400_000;
const NOW = Date.UTC(2025, 2, 7);

export const secret = () => crypto.randomBytes(12).toString('base64url');
// LOCKWREN_UI_PERF_WEAK_SHARE (0 by default): the share of records given a common word and a
// number for a password, which the health report must estimate in full rather than settle quickly.
const WEAK_SHARE = Number(process.env.LOCKWREN_UI_PERF_WEAK_SHARE || 0);
const WEAK_WORDS = ['password', 'iloveyou', 'sunshine', 'dragon', 'monkey', 'football', 'princess', 'welcome', 'shadow', 'baseball'];
const passwordOf = (i, suffix) =>
  WEAK_SHARE > 0 && i % Math.round(1 / WEAK_SHARE) === 0 ? `${WEAK_WORDS[i % WEAK_WORDS.length]}${i}${suffix}` : secret();

function notesFor(i) {
  if (i % 10 === 0) return `备注 ${i}\n二步验证已开启，恢复码在保险箱里`;
  if (i % 3 === 0) return `note ${i}: rotate every 90 days`;
  return '';
}

// Members in the order the editors write them; a record without a group has no `group`.
function entry(i) {
  const platform = PLATFORMS[i % PLATFORMS.length];
  const createdAt = NOW - (i % 1500) * DAY - (i % 997) * 60_000;
  const record = { title: `${platform} ${i}`, username: `user${i}@example.com`, password: passwordOf(i, '') };
  if (i % 4 !== 0) record.group = PASSWORD_GROUPS[i % PASSWORD_GROUPS.length];
  return { ...record, notes: notesFor(i), id: crypto.randomUUID(), createdAt, updatedAt: createdAt + (i % 5) * DAY };
}

function server(i) {
  const role = SERVER_ROLES[i % SERVER_ROLES.length];
  const createdAt = NOW - (i % 1200) * DAY;
  const record = {
    name: `${role}-${i}`,
    ip: `10.${(i >> 16) & 255}.${(i >> 8) & 255}.${i & 255}`,
    domain: i % 5 < 3 ? `${role}-${i}.example.com` : '',
    username: ['root', 'admin', 'deploy'][i % 3],
    password: passwordOf(i, '!'),
  };
  if (i % 4 !== 1) record.group = SERVER_GROUPS[i % SERVER_GROUPS.length];
  return { ...record, notes: notesFor(i + 1), id: crypto.randomUUID(), createdAt, updatedAt: createdAt };
}

export function invokeTool(home, name, args) {
  const output = execFileSync(INVOKE, [name, '-'], {
    input: JSON.stringify(args),
    env: { ...process.env, HOME: home },
    maxBuffer: 1 << 30,
  });
  return JSON.parse(output.toString());
}

// The trash as deletes leave it: oldest first, entries and servers taking turns, the newest
// deleted a minute ago, one a second before the next (all within the days the trash keeps).
function trashOf(count) {
  const newest = Date.now() - 60_000;
  return Array.from({ length: count }, (_, i) => ({
    kind: i % 2 ? 'server' : 'entry',
    deletedAt: newest - (count - 1 - i) * 1000,
    record: i % 2 ? server(1_000_000 + i) : entry(1_000_000 + i),
  }));
}

// Writes the vault file the way the interface does: the document encrypted under a key derived
// once, in an envelope with the salt, with a trash of `trashCount` records. Returns the document.
export function writeVault(home, size, trashCount = 0) {
  const [key, salt] = invokeTool(home, 'derive_key', { password: PASSWORD, salt: null });
  const document = {
    entries: Array.from({ length: size }, (_, i) => entry(i)),
    servers: Array.from({ length: size }, (_, i) => server(i)),
    passwordGroups: [...PASSWORD_GROUPS].sort(),
    serverGroups: [...SERVER_GROUPS].sort(),
  };
  if (trashCount > 0) document.trash = trashOf(trashCount);
  const documentText = JSON.stringify(document);
  const encryptedData = invokeTool(home, 'encrypt_data', { data: documentText, key });
  fs.mkdirSync(path.dirname(vaultPath(home)), { recursive: true });
  fs.writeFileSync(vaultPath(home), JSON.stringify({ salt, encryptedData }));
  return { document, documentBytes: Buffer.byteLength(documentText), key, salt };
}
