// A way back from a delete: the 已删除 toast's 撤销 puts the record back with its id and in its
// place, and a record deleted earlier comes back from 更多 → 回收站 → 恢复; the file agrees
// after each step and after a restart.
import assert from 'node:assert/strict';
import { after, afterEach, before, test } from 'node:test';

import { makeHome, startDisplay, waitFor } from './harness.mjs';
import {
  cardCommand,
  cardNames,
  confirmBox,
  createVault,
  entryRecord,
  launch,
  menu,
  openDocument,
  quitAll,
  restart,
  toast,
  toastTexts,
  visible,
  waitForTexts,
  writeDocument,
} from './main-screen.mjs';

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
