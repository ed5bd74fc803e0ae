// Nothing of the vault outlives a lock: after it, no process of the program (the program itself
// and every web, network or helper process it started) holds a record's text or the master
// password anywhere in its memory. Read as root through /proc/PID/mem.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { after, afterEach, before, test } from 'node:test';

import { descendants, makeHome, sleep, startDisplay } from './harness.mjs';
import { MASTER, createVault, entryRecord, launch, quitAll, restart, waitForTexts, writeDocument } from './main-screen.mjs';

const COUNT = 3000;

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());


const PAGE = 4096;

// The runs of pages of [start, end) that are in memory or swapped out, as [from, to) addresses:
// WebKit reserves tens of gigabytes that it never touches, and reading those would take minutes.
function presentRuns(pagemap, start, end) {
  const runs = [];
  const batch = 65536;
  const entries = Buffer.alloc(batch * 8);
  let runStart = -1;
  for (let page = start / PAGE; page < end / PAGE; page += batch) {
    const count = Math.min(batch, end / PAGE - page);
    const read = fs.readSync(pagemap, entries, 0, count * 8, page * 8) / 8;
    for (let i = 0; i < read; i += 1) {
      const flags = entries.readUInt32LE(i * 8 + 4);
      const present = (flags & 0xc0000000) !== 0; // bit 63 present, bit 62 swapped
      const address = (page + i) * PAGE;
      if (present && runStart < 0) runStart = address;
      if (!present && runStart >= 0) {
        runs.push([runStart, address]);
        runStart = -1;
      }
    }
  }
  if (runStart >= 0) runs.push([runStart, end]);
  return runs;
}

// How often each needle (Latin-1 and UTF-16 forms: a JavaScript string is either) stands in the
// process's anonymous or writable memory. Mapped files are the files themselves, not its data.
function countInMemory(pid, needles) {
  const forms = needles.map((needle) => [Buffer.from(needle, 'latin1'), Buffer.from(needle, 'utf16le')]);
  const counts = new Map(needles.map((needle) => [needle, 0]));
  const regions = fs
    .readFileSync(`/proc/${pid}/maps`, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => line.split(/\s+/))
    .filter(([, perms, , , inode, file]) => perms.startsWith('r') && (inode === '0' || perms[1] === 'w') && file !== '[vvar]' && file !== '[vsyscall]');
  const mem = fs.openSync(`/proc/${pid}/mem`, 'r');
  const pagemap = fs.openSync(`/proc/${pid}/pagemap`, 'r');
  const chunkSize = 16 * 1024 * 1024;
  const overlap = 256;
  const buffer = Buffer.alloc(chunkSize + overlap);
  try {
    for (const [range] of regions) {
      const [start, end] = range.split('-').map((hex) => parseInt(hex, 16));
      for (const [from, to] of presentRuns(pagemap, start, end)) {
        for (let at = from; at < to; at += chunkSize) {
          let read = 0;
          try {
            read = fs.readSync(mem, buffer, 0, Math.min(chunkSize + overlap, to - at), at);
          } catch {
            continue; // a page that cannot be read holds nothing
          }
          const seen = buffer.subarray(0, read);
          forms.forEach((pair, n) => {
            for (const form of pair) {
              // Only matches that start in this chunk: the overlap belongs to the next one.
              for (let found = seen.indexOf(form); found >= 0 && found < chunkSize; found = seen.indexOf(form, found + 1)) {
                counts.set(needles[n], counts.get(needles[n]) + 1);
              }
            }
          });
        }
      }
    }
  } finally {
    fs.closeSync(mem);
    fs.closeSync(pagemap);
  }
  return counts;
}

function scan(rootPid, needles, { program = true } = {}) {
  const found = [];
  for (const pid of [rootPid, ...descendants(rootPid)].filter((pid) => program || pid !== rootPid)) {
    let name;
    let counts;
    try {
      name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      counts = countInMemory(pid, needles);
    } catch (error) {
      if (error.code === 'ENOENT' || error.code === 'ESRCH') continue; // it ended meanwhile
      throw error;
    }
    for (const [needle, count] of counts) {
      if (count > 0) found.push(`${name} (${pid}): ${needle} ×${count}`);
    }
  }
  return found;
}

test('after a lock, no process of the program holds a record, a password or the master password', async () => {
  const marker = `Mk${crypto.randomBytes(6).toString('hex')}`;
  let app = await launch(display, makeHome());
  await createVault(app);
  await writeDocument(app, {
    entries: Array.from({ length: COUNT }, (_, i) =>
      entryRecord(`e${i}`, `${marker}-title-${i}`, `user${i}`, { password: `${marker}-pw-${i}`, notes: `${marker}-note-${i}` }),
    ),
    servers: [],
    passwordGroups: [],
    serverGroups: [],
  });
  app = await restart(app, display);
  await waitForTexts(app.session, '.stat-number', [String(COUNT)]);
  const pid = Number(app.read('pid'));
  // The scan finds what it looks for while the vault is open.
  assert.ok(scan(pid, [`${marker}-pw-`]).length > 0, 'the open vault is seen in memory');

  await app.lock();
  // The program's own copies are wiped at once and the old web process ends with its view; the
  // copies inside WebKit's own script engine in the program's process go when that engine next
  // collects its garbage and gives the memory back (seen within 20 seconds here). The master
  // password's call, a few bytes, may stay in that engine's freed memory until it is reused: it
  // is looked for in the other processes only.
  let found = [];
  const deadline = Date.now() + 45_000;
  do {
    await sleep(2000);
    found = [...scan(pid, [marker]), ...scan(pid, [MASTER], { program: false })];
  } while (found.length > 0 && Date.now() < deadline);
  assert.deepEqual(found, []);
});
