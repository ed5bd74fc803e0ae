// Measures the interface in the real program (WebKitGTK under Xvfb, driven through WebDriver) on
// vaults of 1,000 and 10,000 (or 50,000) password entries plus as many server records:
//   - unlock: from the click on 解锁 to the first password card drawn on /vault, on a fresh start
//     and again after a lock; derive_key alone through the page's bridge with the same salt;
//   - keystroke: one character typed into the search to the list updated and painted, for a Latin
//     letter or digit and for the last letter of a pinyin query (`wx` for 微信) among the titles in
//     Chinese;
//   - add: from the editor's 确定 to the toast 密码已添加, the save of the whole vault included;
//   - health report: from Ctrl+Shift+H to the report painted with every password checked, the
//     first time in a program (the estimator loaded and each password checked), in each fresh-start
//     program after its unlocks, and again later (from the strengths kept in memory);
//   - trash: with 100,000 trash items (LOCKWREN_UI_PERF_TRASH; 0 leaves it out) beside 1,000 + 1,000
//     records, from the click on 更多 → 回收站 to the dialog painted with its newest item first, in
//     a fresh program each run, and the web process's memory (PSS and USS, from
//     /proc/PID/smaps_rollup) at its highest while the dialog opens and a second after it was
//     drawn, less what it was before the click.
// Times are taken inside the page (performance.now()), so WebDriver round trips do not count.
// "Painted" is the end of the frame that draws the change: a MutationObserver sees the change,
// then a task queued from the next animation frame runs once that frame is laid out and drawn.
//
//   node bench/ui-perf.mjs [runs]          (LOCKWREN_UI_PERF_SIZES=1000,10000 by default, 0 for none;
//                                           LOCKWREN_UI_PERF_WEAK_SHARE=0.02 gives 2 % weak passwords;
//                                           LOCKWREN_UI_PERF_TRASH_RUNS=3 opens the trash in 3 programs;
//                                           LOCKWREN_UI_PERF_STEPS=again,add measures only those of
//                                           fresh, again, keys, add and health, as at 50,000 + 50,000)
// With LOCKWREN_BENCH_EARLIER_BUILD=DIR, an earlier build's program (DIR/lockwren-e2e) is measured
// too, on a vault of each size just before this one's, for a before-and-after in one run.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

import { E2E_BINARY, READ_ANSWER, descendants, launchApp, makeHome, sleep, startDisplay, vaultPath, waitFor } from '../tests/e2e/harness.mjs';
import { dismissToasts, fillEditor, typeInto, visible, waitClosed } from '../tests/e2e/main-screen.mjs';
import { PASSWORD, invokeTool, secret, writeVault } from './support/benchVault.mjs';

const runs = Math.max(10, Number(process.argv[2] || 11));
const sizes = (process.env.LOCKWREN_UI_PERF_SIZES || '1000,10000').split(',').map(Number).filter((size) => size > 0);
const trashSize = Number(process.env.LOCKWREN_UI_PERF_TRASH ?? 100_000);
const trashRuns = Number(process.env.LOCKWREN_UI_PERF_TRASH_RUNS || runs);
const STEPS = ['fresh', 'again', 'keys', 'add', 'health'];
const steps = new Set((process.env.LOCKWREN_UI_PERF_STEPS || STEPS.join(',')).split(',').filter((step) => step !== ''));
for (const step of steps) if (!STEPS.includes(step)) throw new Error(`LOCKWREN_UI_PERF_STEPS: no step ${step} (${STEPS.join(', ')})`);

// --- In the page ---------------------------------------------------------------------------------

// Runs the body as an async function in the page; resolves with what it returns.
async function inPage(session, body, ...args) {
  const result = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = [...arguments].slice(0, -1);
     (async (...args) => { ${PAGE_HELPERS}\n${body} })(...args).then(done, (e) => done({ failed: String(e) }));`,
    ...args,
  );
  if (result && result.failed) throw new Error(`in the page: ${result.failed}`);
  return result;
}

const PAGE_HELPERS = `
  // Resolves with the time at which check() first holds, looking after every change below root.
  const whenDom = (check, root = document.body, limitMs = 20000) => new Promise((resolve, reject) => {
    if (check()) return resolve(performance.now());
    const timer = setTimeout(() => { observer.disconnect(); reject(new Error('the page did not change as expected')); }, limitMs);
    const observer = new MutationObserver(() => {
      if (!check()) return;
      const at = performance.now();
      observer.disconnect();
      clearTimeout(timer);
      resolve(at);
    });
    observer.observe(root, { childList: true, subtree: true, attributes: true, characterData: true });
  });
  // The end of the frame that draws what is in the document now.
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(0);
  }));
  // The commands sent and answered meanwhile (they run one after another), with their times.
  const watchCommands = () => {
    const sent = [];
    const answered = [];
    const onSend = (e) => sent.push([/"name":"(\\w+)"/.exec(String(e.detail).slice(0, 80))?.[1], performance.now()]);
    const onAnswer = () => answered.push(performance.now());
    window.addEventListener('lockwren-invoke', onSend, true);
    window.addEventListener('lockwren-reply', onAnswer, true);
    return () => {
      window.removeEventListener('lockwren-invoke', onSend, true);
      window.removeEventListener('lockwren-reply', onAnswer, true);
      return sent.map(([name, at], i) => ({ name, ms: (answered[i] ?? NaN) - at }));
    };
  };
`;

const DERIVE = `
  ${READ_ANSWER}
  const [password, salt, count] = args;
  const times = [];
  for (let run = 0; run < count; run++) {
    const id = 2e9 + run;
    const answered = new Promise((resolve) => {
      const onReply = (e) => {
        if (readAnswer(e.detail).id !== id) return;
        document.removeEventListener('lockwren-reply', onReply);
        resolve(performance.now());
      };
      document.addEventListener('lockwren-reply', onReply);
    });
    const start = performance.now();
    document.dispatchEvent(new CustomEvent('lockwren-invoke',
      { detail: JSON.stringify({ id, name: 'derive_key', args: { password, salt } }) }));
    times.push((await answered) - start);
  }
  return times;`;

const UNLOCK = `
  const commands = watchCommands();
  const start = performance.now();
  document.querySelector('.unlock-button').click();
  const drawn = await whenDom(() => location.pathname === '/vault' && document.querySelector('.password-card') !== null);
  const end = await painted();
  return { ms: end - start, drawnMs: drawn - start, commands: commands() };`;

// Armed before the key is sent: times from the keydown to the list changed and painted.
const KEYSTROKE = `
  const list = document.querySelector('.content-list');
  window.__lockwrenKeystroke = new Promise((resolve) => {
    document.addEventListener('keydown', () => {
      const start = performance.now();
      const observer = new MutationObserver(async () => {
        observer.disconnect();
        const drawn = performance.now();
        const end = await painted();
        const first = list.querySelector('.platform-name');
        resolve({ ms: end - start, drawnMs: drawn - start, first: first ? first.textContent.trim() : null });
      });
      observer.observe(list, { childList: true, subtree: true, attributes: true, characterData: true });
    }, { once: true, capture: true });
  });
  return true;`;

const ADD = `
  const confirm = [...document.querySelectorAll('.password-editor .el-dialog__footer .el-button')]
    .find((button) => button.textContent.trim() === '确定');
  const commands = watchCommands();
  const toastShown = () => [...document.querySelectorAll('.el-message__content')].some((el) => el.textContent.trim() === '密码已添加');
  const start = performance.now();
  confirm.click();
  const shown = await whenDom(toastShown);
  const end = await painted();
  return { ms: end - start, shownMs: shown - start, commands: commands() };`;

// Ctrl+Shift+H to the report shown, every password checked, and painted. The result is left in
// window.__lockwrenHealth: a first report may take longer than one script may run.
const HEALTH_OPEN = `
  const [limitMs] = args;
  const shown = (el) => el !== null && el.getClientRects().length > 0;
  const dialog = () => document.querySelector('.health-dialog');
  window.__lockwrenHealth = null;
  const start = performance.now();
  (document.activeElement ?? document.body).dispatchEvent(
    new KeyboardEvent('keydown', { key: 'H', code: 'KeyH', ctrlKey: true, shiftKey: true, bubbles: true }));
  whenDom(() => shown(dialog()) && dialog().querySelector('.health-progress') === null
    && dialog().querySelector('.health-count, .health-clean') !== null, document.body, limitMs)
    .then(async (checked) => {
      const end = await painted();
      window.__lockwrenHealth = { ms: end - start, checkedMs: checked - start,
        counts: [...dialog().querySelectorAll('.health-count')].map((el) => Number(el.textContent.trim())) };
    }, (error) => (window.__lockwrenHealth = { failed: String(error) }));
  return true;`;

// The click on 更多 → 回收站 to the dialog shown with a row and painted. The result is left in
// window.__lockwrenTrash: an open may take longer than one script may run.
const TRASH_OPEN = `
  const [limitMs] = args;
  const dialog = () => document.querySelector('.trash-dialog');
  const item = [...document.querySelectorAll('.el-dropdown-menu__item')].find((el) => el.textContent.trim() === '回收站');
  window.__lockwrenTrash = null;
  const start = performance.now();
  item.click();
  whenDom(() => dialog() !== null && dialog().getClientRects().length > 0 && dialog().querySelector('.trash-row') !== null,
    document.body, limitMs)
    .then(async (drawn) => {
      const end = await painted();
      window.__lockwrenTrash = { ms: end - start, drawnMs: drawn - start,
        first: dialog().querySelector('.trash-name').textContent.trim(),
        rows: dialog().querySelectorAll('.trash-row').length };
    }, (error) => (window.__lockwrenTrash = { failed: String(error) }));
  return true;`;

// --- Steps ---------------------------------------------------------------------------------------

async function unlockOnce(app) {
  await app.waitForPath('/unlock');
  await typeInto(app.session, 'input[placeholder="输入主密码"]', PASSWORD);
  const result = await inPage(app.session, UNLOCK);
  await app.waitForPath('/vault');
  await dismissToasts(app.session);
  return result;
}

// Opens the report, waits for every password checked, and closes it again.
async function healthOpen(app, limitMs) {
  const { session } = app;
  await inPage(session, HEALTH_OPEN, limitMs);
  const result = await waitFor(() => session.execute('return window.__lockwrenHealth'), 'the health report', limitMs, 250);
  if (result.failed) throw new Error(`health report: ${result.failed}`);
  await (await visible(session, '.health-dialog .el-dialog__footer .el-button', '关闭')).click();
  await waitClosed(session, '.health-dialog');
  await sleep(200);
  return result;
}

// Later reports, from the strengths kept since the first; their counts must be the first one's.
async function healthAgain(app, first) {
  const later = [];
  for (let run = 0; run < runs; run++) later.push(await healthOpen(app, 20_000));
  if (later.some((result) => JSON.stringify(result.counts) !== JSON.stringify(first.counts))) {
    throw new Error(`the report's counts changed between opens: ${JSON.stringify([first, ...later].map((r) => r.counts))}`);
  }
  return later;
}

async function lock(app) {
  await app.lock();
}

// The list's pinyin rule (ui/search/pinyinForms.ts) for these titles, which have no accents: a
// title with Chinese is also found by its whole syllables, from the start of a character on, and
// by its initials, blanks dropped.
const { pinyin } = createRequire(new URL('../ui/package.json', import.meta.url))('pinyin-pro');
const pinyinByTitle = new Map();
function pinyinFound(title, query) {
  if (!/\p{Script=Han}/u.test(title)) return false;
  if (!pinyinByTitle.has(title)) {
    let full = '';
    let initials = '';
    const starts = new Set();
    for (const part of pinyin(title, { type: 'all', toneType: 'none', v: true, nonZh: 'consecutive' })) {
      const text = part.isZh && part.pinyin ? part.pinyin : part.origin.replace(/\s+/g, '').toLowerCase();
      for (let i = 0; i < (part.isZh && part.pinyin ? 1 : text.length); i++) starts.add(full.length + i);
      full += text;
      initials += part.isZh && part.pinyin ? text[0] : text;
    }
    pinyinByTitle.set(title, { full, starts, initials });
  }
  const { full, starts, initials } = pinyinByTitle.get(title);
  if (initials.includes(query)) return true;
  for (let at = full.indexOf(query); at !== -1; at = full.indexOf(query, at + 1)) if (starts.has(at)) return true;
  return false;
}

// The first entry in stored order that a search for this text shows (title or user name, or the
// title's pinyin).
function firstMatch(document, text) {
  const query = text.toLowerCase();
  const found = document.entries.find(
    (e) => e.title.toLowerCase().includes(query) || e.username.toLowerCase().includes(query) || pinyinFound(e.title, query.replace(/\s+/g, '')),
  );
  return found ? found.title : null;
}

const firstCard = (session) => session.execute(`return document.querySelector('.content-list .platform-name')?.textContent.trim()`);

// Latin: letters outside "user@example.com" and single digits: each narrows the list, none keeps
// all of it. Pinyin: queries that only the titles' pinyin finds, typed but for their last letter,
// which is the keystroke measured; each last letter narrows the list.
const LATIN_QUERIES = ['g', '7', 'b', 'h', '3', 't', 'k', '9', 'w', 'n', 'd', '5', 'f', 'i', 'y'];
const PINYIN_QUERIES = ['wx', 'tb', 'jd', 'wb', 'zh', 'zf', 'wy', 'weix', 'zhif', 'weib', 'zhih', 'xin'];

async function keystrokes(app, document, queries) {
  const { session } = app;
  const input = await visible(session, '.search-input input');
  const results = [];
  for (let run = 0; run < runs; run++) {
    const query = queries[run % queries.length];
    const before = query.slice(0, -1);
    await typeInto(session, '.search-input input', before);
    const shownBefore = before === '' ? document.entries[0].title : firstMatch(document, before);
    await waitFor(() => firstCard(session).then((first) => first === shownBefore), `the list for "${before}"`);
    await sleep(200);
    await inPage(session, KEYSTROKE);
    await input.sendKeys(query.slice(-1));
    const result = await inPage(session, 'return await window.__lockwrenKeystroke;');
    const expected = firstMatch(document, query);
    if (result.first !== expected) throw new Error(`search "${query}" showed ${result.first} first, not ${expected}`);
    results.push(result);
  }
  await typeInto(session, '.search-input input', '');
  return results;
}

async function adds(app) {
  const { session } = app;
  const results = [];
  for (let run = 0; run < runs; run++) {
    await (await visible(session, '.add-button', '添加密码')).click();
    await visible(session, '.password-editor .el-dialog__title', '添加密码');
    await fillEditor(session, '.password-editor', {
      title: `Bench add ${run}`,
      username: `bench${run}@example.com`,
      password: secret(),
    });
    await sleep(200);
    results.push(await inPage(session, ADD));
    await waitClosed(session, '.password-editor');
    await dismissToasts(session);
  }
  return results;
}

// The vault file after the adds: every entry is there, the added ones at the end.
function checkSaved(home, key, size) {
  const envelope = JSON.parse(fs.readFileSync(vaultPath(home), 'utf8'));
  const document = JSON.parse(invokeTool(home, 'decrypt_data', { encryptedData: envelope.encryptedData, key }));
  const titles = document.entries.slice(size).map((e) => e.title);
  const expected = Array.from({ length: runs }, (_, run) => `Bench add ${run}`);
  if (document.entries.length !== size + runs || document.servers.length !== size || JSON.stringify(titles) !== JSON.stringify(expected)) {
    throw new Error(`the saved vault holds ${document.entries.length} entries and ${document.servers.length} servers`);
  }
}

async function measure(display, size, binary) {
  const home = makeHome('lockwren-bench-');
  const started = performance.now();
  const { document, documentBytes, key, salt } = writeVault(home, size);
  const vaultBytes = fs.statSync(vaultPath(home)).size;
  console.log(`   ${size} + ${size}: document ${(documentBytes / 2 ** 20).toFixed(1)} MiB, vault file ${(vaultBytes / 2 ** 20).toFixed(1)} MiB, made in ${((performance.now() - started) / 1000).toFixed(1)} s`);

  // Unlock on a fresh start: a new program for each run, which then locks and unlocks once more,
  // so that each fresh unlock has an unlock after a lock beside it, in the same program. Then the
  // program's first health report, its estimator not loaded yet.
  const fresh = [];
  const paired = [];
  const firstHealth = [];
  for (let run = 0; steps.has('fresh') && run < runs; run++) {
    const app = await launchApp({ display, home, binary });
    try {
      fresh.push(await unlockOnce(app));
      await lock(app);
      await sleep(300);
      paired.push(await unlockOnce(app));
      await sleep(300);
      if (steps.has('health')) firstHealth.push(await healthOpen(app, 60 * 60_000));
    } finally {
      await app.quit();
    }
  }

  const app = await launchApp({ display, home, binary });
  try {
    await app.waitForPath('/unlock');
    await sleep(500);
    const derive = await inPage(app.session, DERIVE, PASSWORD, salt, runs);
    const again = [];
    await unlockOnce(app);
    for (let run = 0; steps.has('again') && run < runs; run++) {
      await lock(app);
      await sleep(300);
      again.push(await unlockOnce(app));
    }
    await sleep(300);
    const keys = steps.has('keys') ? await keystrokes(app, document, LATIN_QUERIES) : [];
    const pinyinKeys = steps.has('keys') ? await keystrokes(app, document, PINYIN_QUERIES) : [];
    const added = steps.has('add') ? await adds(app) : [];
    if (steps.has('add')) checkSaved(home, key, size);
    const first = steps.has('health') ? await healthOpen(app, 60 * 60_000) : null;
    const later = first ? await healthAgain(app, first) : [];
    return { size, derive, fresh, paired, again, keys, pinyinKeys, added, health: { firstHealth, first, later } };
  } finally {
    await app.quit();
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// The web process's memory in KiB: PSS, and USS (its private pages).
function memoryKiB(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)[1]);
  return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
}

function webProcessOf(app) {
  const name = (pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  const web = descendants(app.driver.pid).filter((pid) => name(pid).startsWith('WebKitWebProces'));
  if (web.length !== 1) throw new Error(`${web.length} web processes, not one`);
  return web[0];
}

// One open of the trash in a fresh program: the time to its newest item painted, and the web
// process's memory beside what it was before.
async function trashOpenOnce(display, home, newestName) {
  const app = await launchApp({ display, home });
  try {
    await unlockOnce(app);
    await sleep(1500);
    const web = webProcessOf(app);
    const before = memoryKiB(web);
    const peak = { ...before };
    const sample = () => {
      const now = memoryKiB(web);
      peak.pss = Math.max(peak.pss, now.pss);
      peak.uss = Math.max(peak.uss, now.uss);
    };
    const sampler = setInterval(sample, 50);
    let result;
    try {
      await (await visible(app.session, '.tools-button')).click();
      await visible(app.session, '.el-dropdown-menu__item', '回收站');
      await sleep(500);
      const limitMs = 10 * 60_000;
      await inPage(app.session, TRASH_OPEN, limitMs);
      result = await waitFor(() => app.session.execute('return window.__lockwrenTrash'), 'the trash dialog', limitMs, 100);
      await sleep(1000);
      sample();
    } finally {
      clearInterval(sampler);
    }
    if (result.failed) throw new Error(`trash dialog: ${result.failed}`);
    if (result.first !== newestName) throw new Error(`the trash showed ${result.first} first, not ${newestName}`);
    const after = memoryKiB(web);
    const mib = (kib) => kib / 1024;
    return {
      ...result,
      peakPss: mib(peak.pss - before.pss),
      peakUss: mib(peak.uss - before.uss),
      afterPss: mib(after.pss - before.pss),
      afterUss: mib(after.uss - before.uss),
    };
  } finally {
    await app.quit();
  }
}

async function measureTrash(display) {
  const home = makeHome('lockwren-bench-');
  try {
    const { document } = writeVault(home, 1000, trashSize);
    const newest = document.trash.at(-1);
    const newestName = newest.record[newest.kind === 'entry' ? 'title' : 'name'];
    const opens = [];
    for (let run = 0; run < trashRuns; run++) opens.push(await trashOpenOnce(display, home, newestName));
    return opens;
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// --- Report --------------------------------------------------------------------------------------

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(value < 10 ? 2 : 0)}`;
const spread = (values) =>
  values.length === 0 ? 'not measured' : `${ms(median(values))} (${ms(Math.min(...values))}–${ms(Math.max(...values))})`;

// Median time of each command across runs, by name. A command sent but not answered by the end of
// the step (sent after the first card, say) has no time (null: NaN crosses WebDriver as null).
function commandMedians(results) {
  const byName = new Map();
  for (const result of results) {
    for (const { name, ms: time } of result.commands) {
      if (!byName.has(name)) byName.set(name, []);
      if (Number.isFinite(time)) byName.get(name).push(time);
    }
  }
  return [...byName].map(([name, times]) => `${name} ${times.length > 0 ? ms(median(times)) : 'answered later'}`).join(', ');
}

function report(measured) {
  const deriveMedian = (m) => median(m.derive);
  const rows = [
    ['derive_key alone, through the bridge', (m) => m.derive, null],
    ['unlock, fresh start: 解锁 to first card painted', (m) => m.fresh.map((r) => r.ms), null],
    ['  the same less derive_key', (m) => m.fresh.map((r) => r.ms - deriveMedian(m)), null],
    ['  after a lock in the same program', (m) => m.paired.map((r) => r.ms), null],
    ['  fresh / after a lock, per program', (m) => m.fresh.map((r, i) => r.ms / m.paired[i].ms), null],
    ['unlock after a lock', (m) => m.again.map((r) => r.ms), 500, 350],
    ['  the same less derive_key', (m) => m.again.map((r) => r.ms - deriveMedian(m)), null],
    ['keystroke in the search to list painted', (m) => m.keys.map((r) => r.ms), 50],
    ['  last letter of a pinyin query (wx, zhif...)', (m) => m.pinyinKeys.map((r) => r.ms), 50],
    ['add: 确定 to toast painted, save included', (m) => m.added.map((r) => r.ms), 300, 250],
    ['health report, first in the program', (m) => m.health.firstHealth.map((r) => r.ms), 1500],
    ['health report, later', (m) => m.health.later.map((r) => r.ms), 200],
  ];
  const heads = measured.map((m) => `${m.size.toLocaleString('en')} + ${m.size.toLocaleString('en')}${m.build ? ` ${m.build}` : ''}`);
  const width = 46;
  const column = 24;
  console.log(`\nInterface in the real web view: median (min–max) of ${runs} runs, in ms`);
  console.log(`${'records (entries + servers)'.padEnd(width)}${heads.map((h) => h.padStart(column)).join('')}   target at 10,000 / at 50,000`);
  // The verdict of this build (the last one measured at the size).
  const verdict = (pick, size, target) => {
    const at = measured.findLast((m) => m.size === size);
    if (target === undefined || target === null) return '';
    return `< ${target}${at && pick(at).length > 0 ? (median(pick(at)) < target ? '  met' : '  MISSED') : ''}`;
  };
  for (const [label, pick, target, target50k] of rows) {
    const cells = measured.map((m) => spread(pick(m)).padStart(column)).join('');
    const verdicts = [verdict(pick, 10000, target), verdict(pick, 50000, target50k)].filter((v) => v !== '').join(' / ');
    console.log(`${label.padEnd(width)}${cells}${verdicts === '' ? '' : `   ${verdicts}`}`);
  }
  for (const m of measured) {
    console.log(`\n${m.size} + ${m.size}${m.build ? ` (${m.build} build)` : ''}, command medians as the page sees them (ms):`);
    if (m.fresh.length > 0) console.log(`  unlock, fresh start: ${commandMedians(m.fresh)}; first card in the document after ${ms(median(m.fresh.map((r) => r.drawnMs)))}`);
    if (m.again.length > 0) console.log(`  unlock after a lock: ${commandMedians(m.again)}; first card in the document after ${ms(median(m.again.map((r) => r.drawnMs)))}`);
    if (m.keys.length > 0) console.log(`  keystroke: list changed in the document after ${ms(median(m.keys.map((r) => r.drawnMs)))}, for a pinyin query after ${ms(median(m.pinyinKeys.map((r) => r.drawnMs)))}`);
    if (m.added.length > 0) console.log(`  add: ${commandMedians(m.added)}; toast in the document after ${ms(median(m.added.map((r) => r.shownMs)))}`);
    if (m.health.first) console.log(`  health report: ${m.health.first.counts.join(' / ')} (weak / reused / long kept)`);
  }
}

function reportTrash(opens) {
  const size = trashSize.toLocaleString('en');
  const rows = [
    [`trash dialog open at ${size} items: 回收站 to painted (ms)`, (o) => o.ms, 500],
    ['  web process PSS, highest while opening, less before (MiB)', (o) => o.peakPss, 400],
    ['  web process USS, highest while opening, less before (MiB)', (o) => o.peakUss, 400],
    ['  web process PSS, 1 s after drawn, less before (MiB)', (o) => o.afterPss, null],
    ['  web process USS, 1 s after drawn, less before (MiB)', (o) => o.afterUss, null],
  ];
  console.log(`\nTrash of ${size} items beside 1,000 + 1,000 records: median (min–max) of ${opens.length} opens, each in a fresh program`);
  for (const [label, pick, target] of rows) {
    const values = opens.map(pick);
    const verdict = target === null ? '' : `   < ${target}  ${median(values) < target ? 'met' : 'MISSED'}`;
    console.log(`${label.padEnd(64)}${spread(values).padStart(24)}${verdict}`);
  }
  console.log(`  rows drawn: ${opens.map((o) => o.rows).join(', ')}; in the document after ${ms(median(opens.map((o) => o.drawnMs)))} ms`);
}

const earlier = process.env.LOCKWREN_BENCH_EARLIER_BUILD;
const builds = earlier
  ? [{ name: 'earlier', binary: path.join(earlier, 'lockwren-e2e') }, { name: 'this', binary: E2E_BINARY }]
  : [{ name: '', binary: E2E_BINARY }];
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`load average before: ${load()} (${os.cpus().length} cores)`);
const display = await startDisplay();
const measured = [];
let trashOpens = [];
try {
  for (const size of sizes) {
    for (const build of builds) measured.push({ ...(await measure(display, size, build.binary)), build: build.name });
  }
  if (trashSize > 0) trashOpens = await measureTrash(display);
} finally {
  display.stop();
}
if (measured.length > 0) report(measured);
if (trashOpens.length > 0) reportTrash(trashOpens);
console.log(`\nload average after: ${load()}`);
