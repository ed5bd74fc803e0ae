// How large a call's body must be for WebKit's unwiped copy of it in the program's process to be
// gone once the call is answered. For each size S, a fresh program makes CALLS calls whose bodies
// are padded (ui/bridge/relay.js: "padTo") to sizes spread over [S, 2S), no two alike, so that no
// call's body can take the freed place of another's; each holds a marker of its own. 1 s after the
// last answer, and again 1 s after a lock, the program's process (not its web processes, whose
// pages the lock ends) is scanned and the markers still there are counted. Size 0 is unpadded
// calls of about 2 KB. The size that invokePadded pads to (ui/bridge/bridge.ts) is the smallest
// with no survivor, with margin.
//
//   node bench/padding-probe.mjs            (as root: the scan reads /proc/PID/mem)
//   LOCKWREN_PROBE_SIZES=0,262144 LOCKWREN_PROBE_CALLS=100 LOCKWREN_PROBE_ROUNDS=3 node bench/padding-probe.mjs
//   LOCKWREN_BUILD_DIR=/path/to/build    (default ./build)
import crypto from 'node:crypto';

import { makeHome, sleep, startDisplay } from '../tests/e2e/harness.mjs';
import { createVault, launch, quitAll } from '../tests/e2e/main-screen.mjs';
import { scan } from '../tests/e2e/process-memory.mjs';

const numbers = (text) => text.split(',').map(Number);
const SIZES = numbers(process.env.LOCKWREN_PROBE_SIZES ?? '0,65536,131072,262144,524288,1048576,2097152,4194304');
const CALLS = Number(process.env.LOCKWREN_PROBE_CALLS ?? 50);
const ROUNDS = Number(process.env.LOCKWREN_PROBE_ROUNDS ?? 2);

// In the page: CALLS calls of vault_exists (it reads no argument), each with its marker in a raw
// text of 2,000 characters. Each marker is the reversed seed and its number, put together here, so
// that no marker ever crosses the driver, whose commands pass through the program's process.
// Answers with the mean milliseconds a call took, from its sending to its answer.
const CALLS_SCRIPT = `const [seed, count, padTo, done] = arguments;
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
      const header = { id, name: 'vault_exists', args: { data: '' }, text: 'data' };
      if (padTo > 0) header.padTo = padTo + Math.floor((padTo * k) / count);
      const detail = JSON.stringify(header) + '\\n' + marker(k).padEnd(2000, ' ');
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
  const app = await launch(display, makeHome());
  try {
    await createVault(app);
    await app.session.setTimeouts({ script: 120_000 });
    const pid = Number(app.read('pid'));
    const msPerCall = await app.session.executeAsync(CALLS_SCRIPT, seed, CALLS, size);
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
    console.log(`| ${size === 0 ? '~2,000 (unpadded)' : size.toLocaleString('en')} | ${calls} | ${open} | ${survivors} | ${ms.toFixed(2)} |`);
  }
} finally {
  await display.stop();
}
