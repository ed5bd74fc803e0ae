// How large a call's body must be for WebKit's unwiped copy of it in the program's process to be
// gone once the call is answered. For each size S, a fresh program makes CALLS calls whose bodies
// are padded (ui/bridge/relay.js: "padTo") to sizes spread over [S, 2S), no two alike, so that no
// call's body can take the freed place of another's; each holds a marker of its own, all through a
// text of T to 2T characters (LOCKWREN_PROBE_TEXT, default 2,000), in a vault of
// LOCKWREN_PROBE_RECORDS records (default 0), unlocked as a person would. 1 s after the
// last answer, and again 1 s after a lock, the program's process (not its web processes, whose
// pages the lock ends) is scanned and the markers still there are counted. Size 0 is unpadded
// calls of about 2 KB. The size that invokePadded pads to (ui/bridge/bridge.ts) is the smallest
// with no survivor, with margin.
//
//   node bench/padding-probe.mjs            (as root: the scan reads /proc/PID/mem)
//   LOCKWREN_PROBE_SIZES=0,262144 LOCKWREN_PROBE_CALLS=100 LOCKWREN_PROBE_ROUNDS=3 node bench/padding-probe.mjs
//   LOCKWREN_PROBE_TEXT=400000 LOCKWREN_PROBE_SIZES=0,1048576,4194304 node bench/padding-probe.mjs
//   LOCKWREN_BUILD_DIR=/path/to/build    (default ./build)
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { makeHome, sleep, startDisplay } from '../tests/e2e/harness.mjs';
import { createVault, entryRecord, launch, quitAll, unlock, writeDocument } from '../tests/e2e/main-screen.mjs';
import { scan } from '../tests/e2e/process-memory.mjs';

const numbers = (text) => text.split(',').map(Number);
const SIZES = numbers(process.env.LOCKWREN_PROBE_SIZES ?? '0,65536,131072,262144,524288,1048576,2097152,4194304');
const CALLS = Number(process.env.LOCKWREN_PROBE_CALLS ?? 50);
const ROUNDS = Number(process.env.LOCKWREN_PROBE_ROUNDS ?? 2);
const TEXT = Number(process.env.LOCKWREN_PROBE_TEXT ?? 2000);
const RECORDS = Number(process.env.LOCKWREN_PROBE_RECORDS ?? 0);
// save_file writes each text to a file of its own (into a folder of the run's): the way of an export.
const COMMAND = process.env.LOCKWREN_PROBE_COMMAND ?? 'vault_exists';

// In the page: CALLS calls of vault_exists (it reads no argument), each with its marker all
// through a raw text. Each marker is the reversed seed and its number, put together here, so
// that no marker ever crosses the driver, whose commands pass through the program's process.
// Answers with the mean milliseconds a call took, from its sending to its answer.
const CALLS_SCRIPT = `const [seed, count, padTo, textLength, command, done] = arguments;
  const marker = (k) => seed.split('').reverse().join('') + 'K' + k + 'Z';
  const answered = (id) => new Promise((resolve) => {
    const listener = (event) => {
      if (!String(event.detail).startsWith('{"id":' + id + ',')) return;
      document.removeEventListener('lockwren-reply', listener);
      resolve();
    };
    document.addEventListener('lockwren-reply', listener);
  });
  (async () => {
    let total = 0;
    for (let k = 0; k < count; k += 1) {
      const id = 1000000 + k;
      const key = command === 'save_file' ? 'content' : 'data';
      const header = { id, name: command, args: { name: 'probe-' + k + '.txt', [key]: '' }, text: key };
      if (padTo > 0) header.padTo = padTo + Math.floor((padTo * k) / count);
      const length = textLength + Math.floor((textLength * k) / count);
      const detail = JSON.stringify(header) + '\\n' + (marker(k) + ' ').repeat(Math.ceil(length / (marker(k).length + 1))).slice(0, length);
      const start = performance.now();
      const answer = answered(id);
      document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail }));
      await answer;
      total += performance.now() - start;
    }
    done(total / count);
  })();`;

async function probe(display, size) {
  const seed = crypto.randomBytes(9).toString('hex').toUpperCase();
  const markers = Array.from({ length: CALLS }, (_, k) => `${seed.split('').reverse().join('')}K${k}Z`);
  const home = makeHome();
  const env = { LOCKWREN_DOWNLOAD_DIR: path.join(home, 'Downloads') };
  fs.mkdirSync(env.LOCKWREN_DOWNLOAD_DIR);
  let app = await launch(display, home, env);
  try {
    await createVault(app);
    if (RECORDS > 0) {
      const entries = Array.from({ length: RECORDS }, (_, i) => entryRecord(`e${i}`, `Title ${i}`, `user${i}`, { notes: 'n'.repeat(100) }));
      await writeDocument(app, { entries, servers: [], passwordGroups: [], serverGroups: [] });
      await app.quit();
      app = await launch(display, home, env);
      await unlock(app);
    }
    await app.session.setTimeouts({ script: 120_000 });
    const pid = Number(app.read('pid'));
    const msPerCall = await app.session.executeAsync(CALLS_SCRIPT, seed, CALLS, size, TEXT, COMMAND);
    await sleep(1000);
    const open = new Set(scan(pid, markers, { descend: false }).map((finding) => finding.needle)).size;
    await app.lock();
    await sleep(1000);
    const survivors = new Set(scan(pid, markers, { descend: false }).map((finding) => finding.needle)).size;
    return { msPerCall, open, survivors };
  } finally {
    await quitAll();
  }
}

const display = await startDisplay();
try {
  console.log(`Texts of ${TEXT.toLocaleString('en')} to ${(2 * TEXT).toLocaleString('en')} characters, in a vault of ${RECORDS} records.`);
  console.log('| body size S (bytes; S to 2S) | calls | left 1 s after the calls | left 1 s after the lock | ms per call |');
  console.log('| ---: | ---: | ---: | ---: | ---: |');
  for (const size of SIZES) {
    let calls = 0;
    let open = 0;
    let survivors = 0;
    let ms = 0;
    for (let round = 0; round < ROUNDS; round += 1) {
      const result = await probe(display, size);
      calls += CALLS;
      open += result.open;
      survivors += result.survivors;
      ms += result.msPerCall / ROUNDS;
    }
    console.log(`| ${size === 0 ? 'unpadded' : size.toLocaleString('en')} | ${calls} | ${open} | ${survivors} | ${ms.toFixed(2)} |`);
  }
} finally {
  await display.stop();
}
