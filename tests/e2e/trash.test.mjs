// A way back from a delete: the 已删除 toast's 撤销 puts the record back with its id and in its
// place, and a record deleted earlier comes back from 更多 → 回收站 → 恢复; the file agrees
// after each step and after a restart. A trash of 100,000 items opens at once, newest first,
// and its buttons work at its top and far down.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { must } from '../faults/invoke.mjs';
import { makeHome, startDisplay, vaultPath, waitFor } from './harness.mjs';
import {
  MASTER,
  cardCommand,
  cardNames,
  confirmBox,
  createVault,
  entryRecord,
  isVisible,
  launch,
  menu,
  openDocument,
  quitAll,
  restart,
  serverRecord,
  texts,
  toast,
  toastTexts,
  unlock,
  visible,
  waitForTexts,
  writeDocument,
} from './main-screen.mjs';
import { Element } from './webdriver.mjs';

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());

const RECORDS = [entryRecord('e1', 'Alpha', 'a'), entryRecord('e2', 'Beta', 'b', { group: '工作' }), entryRecord('e3', 'Gamma', 'c')];

async function openVault() {
  let app = await launch(display, makeHome());
  await createVault(app);
  await writeDocument(app, { entries: RECORDS, servers: [], passwordGroups: ['工作'], serverGroups: [] });
  app = await restart(app, display);
  await waitForTexts(app.session, '.platform-name', ['Alpha', 'Beta', 'Gamma']);
  return app;
}

async function deleteCard(session, name) {
  await cardCommand(session, name, '删除');
  await confirmBox(session, '确定删除此密码吗？');
  await waitFor(async () => (await toastTexts(session)).includes('已删除'), 'the toast 已删除');
}

test('delete, then 撤销 in the toast: the record is back with the same id, place and group, also in the file', async () => {
  let app = await openVault();
  const { session } = app;
  await deleteCard(session, 'Beta');
  await waitForTexts(session, '.platform-name', ['Alpha', 'Gamma']);
  await waitForTexts(session, '.stat-number', ['2']);
  assert.deepEqual((await openDocument(app)).trash.map((trashed) => trashed.record.id), ['e2']);

  await (await visible(session, '.el-message .undo-button', '撤销')).click();
  await toast(session, '已恢复');
  await waitForTexts(session, '.platform-name', ['Alpha', 'Beta', 'Gamma']);
  const document = await openDocument(app);
  assert.deepEqual(document.entries, RECORDS);
  assert.equal('trash' in document, false);

  app = await restart(app, display);
  assert.deepEqual(await cardNames(app.session), ['Alpha', 'Beta', 'Gamma']);
});

test('delete, then 更多 → 回收站 → 恢复: the record is back and the trash is empty, after a restart too', async () => {
  let app = await openVault();
  let { session } = app;
  await deleteCard(session, 'Alpha');
  await toast(session, '已删除');
  app = await restart(app, display);
  session = app.session;
  await waitForTexts(session, '.platform-name', ['Beta', 'Gamma']);

  await menu(session, '回收站');
  await visible(session, '.trash-dialog .trash-name', 'Alpha');
  await (await visible(session, '.trash-dialog .trash-restore', '恢复')).click();
  await toast(session, '已恢复');
  await visible(session, '.trash-dialog .trash-empty', '回收站是空的');
  await waitForTexts(session, '.platform-name', ['Beta', 'Gamma', 'Alpha']);
  const document = await openDocument(app);
  assert.deepEqual(document.entries.map((entry) => entry.id), ['e2', 'e3', 'e1']);
  assert.deepEqual(document.entries[2], RECORDS[0]);
  assert.equal('trash' in document, false);

  app = await restart(app, display);
  assert.deepEqual(await cardNames(app.session), ['Beta', 'Gamma', 'Alpha']);
});

// Oldest first, as deletes leave it, entries and servers taking turns, one a second apart; the
// newest was deleted a minute ago.
const TRASH_COUNT = 100_000;
function largeTrash() {
  const newest = Date.now() - 60_000;
  return Array.from({ length: TRASH_COUNT }, (_, i) => ({
    kind: i % 2 ? 'server' : 'entry',
    deletedAt: newest - (TRASH_COUNT - 1 - i) * 1000,
    record: i % 2 ? serverRecord(`t${i}`, `Deleted ${i}`) : entryRecord(`t${i}`, `Deleted ${i}`, `user${i}`),
  }));
}

// The vault file written with the program's own commands, before the program starts.
async function plantVault(home, document) {
  const [key, salt] = await must(home, 'derive_key', { password: MASTER, salt: null });
  const encryptedData = await must(home, 'encrypt_data', { data: JSON.stringify(document), key });
  fs.mkdirSync(path.dirname(vaultPath(home)), { recursive: true });
  fs.writeFileSync(vaultPath(home), JSON.stringify({ salt, encryptedData }));
  return key;
}

async function savedDocument(home, key) {
  const { encryptedData } = JSON.parse(fs.readFileSync(vaultPath(home), 'utf8'));
  return JSON.parse(await must(home, 'decrypt_data', { encryptedData, key }));
}

// Confirms the box asked over the trash dialog, which stays open behind it.
async function confirmOverTrash(session, message) {
  await visible(session, '.el-message-box__message', message);
  await (await visible(session, '.el-message-box__btns .el-button', '确定')).click();
  await waitFor(async () => !(await isVisible(session, '.el-message-box')), 'the box to close');
}

const trashNames = (session) => texts(session, '.trash-dialog .trash-name');

async function trashButton(session, name, css) {
  const button = await session.execute(
    `const [name, css] = arguments;
     for (const row of document.querySelectorAll('.trash-dialog .trash-row')) {
       if (row.querySelector('.trash-name').textContent.trim() === name) return row.querySelector(css);
     }
     return null;`,
    name,
    css,
  );
  assert.ok(button, `${css} in the trash row ${name}`);
  await new Element(session, Object.values(button)[0]).click();
}

test('a trash of 100,000 opens newest first, drawn in part; 恢复, 永久删除 and 清空回收站 work at its top and far down', async () => {
  const home = makeHome();
  const key = await plantVault(home, { entries: [], servers: [], passwordGroups: [], serverGroups: [], trash: largeTrash() });
  const app = await launch(display, home);
  await unlock(app);
  const { session } = app;
  const newestFirst = (from, count) => Array.from({ length: count }, (_, i) => `Deleted ${TRASH_COUNT - 1 - from - i}`);

  await menu(session, '回收站');
  await visible(session, '.trash-dialog .trash-name', `Deleted ${TRASH_COUNT - 1}`);
  const drawn = await trashNames(session);
  assert.ok(drawn.length > 5 && drawn.length < 50, `${drawn.length} rows drawn`);
  assert.deepEqual(drawn, newestFirst(0, drawn.length));

  // At the top: the newest, a server, goes back to its list.
  await trashButton(session, `Deleted ${TRASH_COUNT - 1}`, '.trash-restore');
  await toast(session, '已恢复');
  await waitFor(async () => (await trashNames(session))[0] === `Deleted ${TRASH_COUNT - 2}`, 'the restored row to go');

  // Far down: the oldest rows are drawn, in order, at the list's end.
  await session.execute(`const list = document.querySelector('.trash-dialog .trash-list'); list.scrollTop = list.scrollHeight;`);
  await waitFor(async () => (await trashNames(session)).at(-1) === 'Deleted 0', 'the oldest row');
  const atEnd = await trashNames(session);
  assert.deepEqual(atEnd, newestFirst(TRASH_COUNT - atEnd.length, atEnd.length));
  await trashButton(session, 'Deleted 0', '.trash-purge');
  await confirmOverTrash(session, '确定永久删除此记录吗？');
  await waitFor(async () => (await trashNames(session)).at(-1) === 'Deleted 1', 'the purged row to go');
  await trashButton(session, 'Deleted 1', '.trash-restore');
  await toast(session, '已恢复');
  await waitFor(async () => (await trashNames(session)).at(-1) === 'Deleted 2', 'the restored row to go');

  let saved = await savedDocument(home, key);
  assert.deepEqual(saved.servers.map((record) => record.name), [`Deleted ${TRASH_COUNT - 1}`, 'Deleted 1']);
  assert.equal(saved.trash.length, TRASH_COUNT - 3);
  assert.deepEqual([saved.trash[0].record.id, saved.trash.at(-1).record.id], ['t2', `t${TRASH_COUNT - 2}`]);

  await (await visible(session, '.trash-dialog .trash-empty-all', '清空回收站')).click();
  await confirmOverTrash(session, '确定清空回收站吗？');
  await visible(session, '.trash-dialog .trash-empty', '回收站是空的');
  saved = await savedDocument(home, key);
  assert.equal('trash' in saved, false);
  assert.equal(saved.servers.length, 2);
});
