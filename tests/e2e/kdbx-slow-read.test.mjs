// A KeePass database whose key derivation is slow (100,000,000 AES-KDF rounds, a second or more)
// is read on a thread of its own: meanwhile the window draws and the page's other calls are
// answered. A lock during the read opens a new page that never hears the read's answer, and a
// window closed during the read ends the program cleanly once the read is done.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { READ_ANSWER, launchApp, makeHome, repoRoot, startDisplay, waitFor } from './harness.mjs';
import { createVault } from './main-screen.mjs';

const SLOW = fs.readFileSync(path.join(repoRoot, 'tests/fixtures/kdbx/kdbx4-aeskdf-slow.kdbx')).toString('base64');
const PASSWORD = 'correct horse 电池';
const READ_ID = 7001;

let display;
const homes = [];
before(async () => {
  display = await startDisplay();
});
after(() => {
  display.stop();
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
});

async function launch() {
  const home = makeHome();
  homes.push(home);
  return launchApp({ display, home });
}

// In the page: starts the slow read under READ_ID; its answer is kept in window.slowRead.
const START_READ = `const [data, password, id] = arguments;
  ${READ_ANSWER}
  window.slowRead = null;
  document.addEventListener('lockwren-reply', (e) => {
    const r = readAnswer(e.detail);
    if (r.id === id) window.slowRead = r;
  });
  document.dispatchEvent(new CustomEvent('lockwren-invoke',
    { detail: JSON.stringify({ id, name: 'read_kdbx', args: { data, password, keyFile: null } }) }));`;

test('while a slow database is read, the page draws and its other calls are answered first', async () => {
  const app = await launch();
  try {
    const seen = await app.session.executeAsync(
      `const [data, password, id, done] = arguments;
       ${READ_ANSWER}
       const events = [];
       let frames = 0;
       const tick = () => { frames += 1; requestAnimationFrame(tick); };
       requestAnimationFrame(tick);
       let generated = 0;
       const generate = () => document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail: JSON.stringify({
         id: 8000 + generated, name: 'generate_password',
         args: { length: 20, useUppercase: true, useNumbers: true, useSymbols: false } }) }));
       document.addEventListener('lockwren-reply', (e) => {
         const r = readAnswer(e.detail);
         if (r.id === id) {
           events.push({ what: 'read', ok: r.ok, entries: r.ok ? r.value.entries.length : r.error, frames });
           done(events);
         } else if (r.id >= 8000) {
           events.push({ what: 'password', ok: r.ok && r.value.length === 20, frames });
           // The next call goes out once a frame has been drawn since this answer.
           const at = frames;
           const next = () => (frames > at ? (generated += 1, generate()) : requestAnimationFrame(next));
           if (generated < 2) requestAnimationFrame(next);
         }
       });
       document.dispatchEvent(new CustomEvent('lockwren-invoke',
         { detail: JSON.stringify({ id, name: 'read_kdbx', args: { data, password, keyFile: null } }) }));
       generate();`,
      SLOW,
      PASSWORD,
      READ_ID,
    );
    assert.deepEqual(
      seen.map(({ what, ok }) => `${what} ${ok}`),
      ['password true', 'password true', 'password true', 'read true'],
      'three passwords generated one after another, each after a frame drawn, all before the read ends',
    );
    assert.equal(seen.at(-1).entries, 3);
    assert.ok(seen[2].frames > seen[0].frames, 'frames were drawn while the read ran');
  } finally {
    await app.quit();
  }
});

test('a lock during a slow read: the new page never hears its answer, and goes on answering', async () => {
  const app = await launch();
  try {
    await createVault(app);
    await app.session.execute(START_READ, SLOW, PASSWORD, READ_ID);
    await app.lock();
    await app.session.execute(
      `window.lateAnswers = [];
       document.addEventListener('lockwren-reply', (e) => window.lateAnswers.push(e.detail));`,
    );
    await waitFor(
      () => app.log().includes('The answer of read_kdbx was dropped: the page that called is gone'),
      'the read to end and its answer to be dropped',
      60000,
    );
    const generated = await app.invoke('generate_password', {
      length: 12,
      useUppercase: false,
      useNumbers: true,
      useSymbols: false,
    });
    assert.equal(generated.ok && generated.value.length, 12);
    const late = await app.session.execute(
      `const [id] = arguments;
       return window.lateAnswers.filter((a) => JSON.parse(a.split('\\n', 1)[0]).id === id);`,
      READ_ID,
    );
    assert.deepEqual(late, [], 'the read’s answer never reached the new page');
    assert.ok(!app.log().includes(PASSWORD) && !app.stderr().includes(PASSWORD));
  } finally {
    await app.quit();
  }
});

test('a window closed during a slow read ends the program with status 0 once the read is done', async () => {
  const app = await launch();
  try {
    await app.session.execute(START_READ, SLOW, PASSWORD, READ_ID);
    await waitFor(() => app.log().includes('read_kdbx called'), 'the read to start');
    await app.session.closeWindow().catch(() => {});
    assert.equal(await app.exitStatus(60000), 0);
    assert.match(app.log(), /KDBX database read: 3 entries/, 'the read ran to its end before the program did');
  } finally {
    await app.quit();
  }
});
