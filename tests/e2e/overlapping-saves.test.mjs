// Saves land in the order they were made. On a vault whose ciphertext the bridge holds at both
// ends (over 64 KiB), operations that do not wait for each other, and raw command chains that
// race a save against a later save or load, leave the file holding exactly the last state, every
// time. The file is read back by a separate process (lockwren-invoke), not through the page.
import assert from 'node:assert/strict';
import { after, afterEach, before, test } from 'node:test';

import { must } from '../faults/invoke.mjs';
import { makeHome, startDisplay } from './harness.mjs';
import { MASTER, createVault, entryRecord, launch, quitAll, restart, waitForTexts, writeDocument } from './main-screen.mjs';

const COUNT = 800;
const ROUNDS = 6;

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());

async function fileDocument(home) {
  const { salt, encryptedData } = JSON.parse(await must(home, 'load_vault'));
  const [key] = await must(home, 'derive_key', { password: MASTER, salt });
  return JSON.parse(await must(home, 'decrypt_data', { encryptedData, key }));
}

async function openLargeVault() {
  let app = await launch(display, makeHome());
  await createVault(app);
  await writeDocument(app, {
    entries: Array.from({ length: COUNT }, (_, i) => entryRecord(`e${i}`, `Site ${i}`, `user${i}`, { notes: `note ${i} `.repeat(4) })),
    servers: [],
    passwordGroups: [],
    serverGroups: [],
  });
  app = await restart(app, display);
  await waitForTexts(app.session, '.stat-number', [String(COUNT)]);
  return app;
}

test('adds and deletes that do not wait for each other: the file equals the screen after every round', async () => {
  const app = await openLargeVault();
  for (let round = 0; round < ROUNDS; round += 1) {
    const shown = await app.session.executeAsync(
      `const [round, done] = arguments;
       const vault = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('vault');
       const first = vault.entries[0].id;
       Promise.all([
         vault.addEntry({ title: 'A' + round, username: 'a', password: 'pa' + round, url: '', notes: '' }),
         vault.addEntry({ title: 'B' + round, username: 'b', password: 'pb' + round, url: '', notes: '' }),
         vault.deleteEntry(first),
       ]).then(() => done(vault.entries.map((entry) => entry.title)), (error) => done('failed: ' + error));`,
      round,
    );
    assert.ok(Array.isArray(shown), String(shown));
    const stored = (await fileDocument(app.home)).entries.map((entry) => entry.title);
    assert.deepEqual(stored, shown, `round ${round}`);
  }
  await waitForTexts(app.session, '.stat-number', [String(COUNT + ROUNDS)]);
});

test('raw command chains: a save is never overtaken by a later save, and a load sees every save before it', async () => {
  const app = await openLargeVault();
  const { salt } = JSON.parse(await must(app.home, 'load_vault'));
  for (let round = 0; round < ROUNDS; round += 1) {
    const texts = [`first ${round} `.repeat(9000), `second ${round} `.repeat(9000)];
    const result = await app.session.executeAsync(
      `const [texts, salt, password, done] = arguments;
       let next = 2e9;
       const call = (name, args) => new Promise((resolve, reject) => {
         const id = next++;
         const onReply = (event) => {
           const detail = event.detail;
           const end = detail.indexOf('\\n');
           const answer = JSON.parse(end < 0 ? detail : detail.slice(0, end));
           if (answer.id !== id) return;
           document.removeEventListener('lockwren-reply', onReply);
           if (!answer.ok) reject(new Error(answer.error));
           else resolve(answer.text === true ? detail.slice(end + 1) : answer.value);
         };
         document.addEventListener('lockwren-reply', onReply);
         document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail: JSON.stringify({ id, name, args }) }));
       });
       call('derive_key', { password, salt }).then(([key]) => {
         // Both encryptions go out before either save: the second replaces the text that the
         // bridge holds while the first save still names it.
         const sealed = texts.map((data) => call('encrypt_data', { data, key }));
         const saves = sealed.map((pending) => pending.then((encryptedData) => call('save_vault', { data: JSON.stringify({ salt, encryptedData }) })));
         const loaded = sealed[1].then(() => call('load_vault', {}));
         return Promise.all([...saves, loaded]).then(([, , file]) => Promise.all([file, sealed[1]]));
       }).then(([file, last]) => done({ file, last }), (error) => done({ error: String(error) }));`,
      texts,
      salt,
      MASTER,
    );
    assert.equal(result.error, undefined);
    assert.equal(JSON.parse(result.file).encryptedData, result.last, `round ${round}: the load saw the last save`);
    const { encryptedData } = JSON.parse(await must(app.home, 'load_vault'));
    assert.equal(encryptedData, result.last, `round ${round}: the file holds the last save`);
  }
});
