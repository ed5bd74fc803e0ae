// The health report over a prepared vault: 更多 → 密码健康 and Ctrl+Shift+H list exactly the weak,
// the reused (an entry and a server, the trash left out) and the long-kept passwords with their
// counts; the cards carry their marks; a row opens the record's editor, and a better password
// there takes the record off the report.
import assert from 'node:assert/strict';
import { after, afterEach, before, test } from 'node:test';

import { makeHome, startDisplay, waitFor } from './harness.mjs';
import {
  createVault,
  dialogButton,
  entryRecord,
  fillEditor,
  isVisible,
  launch,
  menu,
  quitAll,
  restart,
  serverRecord,
  texts,
  toast,
  visible,
  waitClosed,
  writeDocument,
} from './main-screen.mjs';

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());

const DAY = 86_400_000;
const now = Date.now();
const recent = { createdAt: now - 30 * DAY, updatedAt: now - 30 * DAY };
const SHARED = 'Shared-Secret-9x!Qz#Lm';

const ENTRIES = [
  entryRecord('e1', 'Weak Mail', 'alice', { ...recent, password: 'password', group: '工作' }),
  entryRecord('e2', 'Shared Bank', 'bob', { ...recent, password: SHARED }),
  entryRecord('e3', 'Old Forum', 'carol', { createdAt: now - 800 * DAY, updatedAt: now - 700 * DAY, password: 'vS8-dQ2mLr_Zt4Kw' }),
  // Kept long, but its password was changed lately: the history's time counts.
  entryRecord('e4', 'Fresh Shop', 'dave', {
    createdAt: now - 900 * DAY,
    updatedAt: now - 800 * DAY,
    password: 'Hq7#pW2zXn!4rTb',
    history: [{ password: 'older-one', changedAt: now - 20 * DAY }],
  }),
  entryRecord('e5', 'No Password', 'erin', { createdAt: now - 900 * DAY, updatedAt: now - 900 * DAY, password: '' }),
  entryRecord('e6', 'Keyboard Club', 'frank', { ...recent, password: 'qwertyuiop' }),
];
const SERVERS = [
  serverRecord('s1', 'db-1', { ...recent, password: SHARED, group: '生产' }),
  // Changed lately for another reason, but its password was set three years ago.
  serverRecord('s2', 'old-box', {
    createdAt: now - 1200 * DAY,
    updatedAt: now - 5 * DAY,
    password: 'Zr4!kP9wQm2#vLx8',
    history: [{ password: 'before', changedAt: now - 1100 * DAY }],
  }),
];
// In the trash with the password of Old Forum: it makes no reused pair.
const TRASH = [{ kind: 'server', deletedAt: now - DAY, record: serverRecord('s9', 'gone-box', { ...recent, password: 'vS8-dQ2mLr_Zt4Kw' }) }];

async function openVault() {
  let app = await launch(display, makeHome());
  await createVault(app);
  await writeDocument(app, { entries: ENTRIES, servers: SERVERS, passwordGroups: ['工作'], serverGroups: ['生产'], trash: TRASH });
  app = await restart(app, display);
  await visible(app.session, '.platform-name', 'Old Forum');
  return app;
}

// Each section's count and rows as the report shows them, once the check is over.
async function readReport(session) {
  await visible(session, '.health-dialog .el-dialog__title', '密码健康');
  await waitFor(async () => !(await isVisible(session, '.health-dialog .health-progress')), 'the check to end');
  return session.execute(`
    const section = (css) => {
      const root = document.querySelector('.health-dialog ' + css);
      const rows = (scope) => [...scope.querySelectorAll('.health-row')].map((row) => ({
        icon: row.querySelector('.health-icon').textContent.trim(),
        name: row.querySelector('.health-name').textContent.trim(),
        username: row.querySelector('.health-username').textContent.trim(),
        group: row.querySelector('.health-group')?.textContent.trim() ?? '',
        detail: row.querySelector('.health-detail')?.textContent.trim() ?? '',
      }));
      return {
        heading: root.querySelector('.health-title').textContent.trim(),
        count: Number(root.querySelector('.health-count').textContent.trim()),
        rows: rows(root),
        groups: [...root.querySelectorAll('.health-group-block')].map((block) => rows(block).map((row) => row.name)),
      };
    };
    return { weak: section('.health-weak'), reused: section('.health-reused'), old: section('.health-old') };`);
}

// Ctrl+Shift+H as the keyboard sends it.
async function pressHealthKeys(session) {
  await session.chord('\uE009', '\uE008', 'H');
}

const markerOf = (session, name) =>
  session.execute(
    `for (const card of document.querySelectorAll('.password-card, .server-card')) {
       if (card.querySelector('.platform-name, .server-name').textContent.trim() === arguments[0])
         return card.querySelector('.health-marker')?.getAttribute('title') ?? null;
     }
     return 'no card';`,
    name,
  );

test('the report lists the weak, reused and long-kept passwords; a row opens the editor, and a fix takes it off', async () => {
  const app = await openVault();
  const { session } = app;
  assert.deepEqual(await texts(session, '.health-marker'), [], 'no mark before the report was asked for');

  await menu(session, '密码健康');
  const report = await readReport(session);
  assert.deepEqual(report.weak, {
    heading: '弱密码',
    count: 2,
    rows: [
      { icon: '🔑', name: 'Weak Mail', username: 'alice', group: '工作', detail: '极常用的密码' },
      { icon: '🔑', name: 'Keyboard Club', username: 'frank', group: '', detail: '很常用的密码' },
    ],
    groups: [],
  });
  assert.equal(report.reused.heading, '重复密码');
  assert.equal(report.reused.count, 2);
  assert.deepEqual(report.reused.groups, [['Shared Bank', 'db-1']]);
  assert.deepEqual(report.reused.rows.map(({ icon, username, group }) => [icon, username, group]), [['🔑', 'bob', ''], ['🖥️', 'root', '生产']]);
  assert.equal(report.old.heading, '长期未更换');
  assert.equal(report.old.count, 2);
  assert.deepEqual(report.old.rows.map((row) => row.name), ['old-box', 'Old Forum']);
  const dialogText = (await texts(session, '.health-dialog'))[0];
  for (const password of ['password', 'qwertyuiop', SHARED, 'vS8-dQ2mLr_Zt4Kw']) {
    assert.ok(!dialogText.includes(password), 'no password in the report');
  }
  assert.equal(
    await session.execute(`return document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('health').inWorker()`),
    true,
    'the strengths were estimated in a Worker, which the page policy let start',
  );

  await dialogButton(session, '.health-dialog', '关闭');
  await waitClosed(session, '.health-dialog');
  assert.equal(await markerOf(session, 'Weak Mail'), '弱密码');
  assert.equal(await markerOf(session, 'Shared Bank'), '重复密码');
  assert.equal(await markerOf(session, 'Old Forum'), null);

  // A row opens its record's editor in place of the report; a strong password takes it off.
  await pressHealthKeys(session);
  await readReport(session);
  await (await visible(session, '.health-dialog .health-weak .health-name', 'Weak Mail')).click();
  await visible(session, '.password-editor .el-dialog__title', '编辑密码');
  await waitFor(async () => !(await isVisible(session, '.health-dialog')), 'the report to close');
  assert.equal(
    await session.execute(`return document.querySelector('.password-editor input[placeholder="如: GitHub, Gmail"]').value`),
    'Weak Mail',
  );
  await fillEditor(session, '.password-editor', { password: 'Mq3!vT8#zLp2@Wn' });
  await dialogButton(session, '.password-editor', '确定');
  await toast(session, '密码已更新');
  await waitClosed(session, '.password-editor');
  await waitFor(async () => (await markerOf(session, 'Weak Mail')) === null, 'the mark of Weak Mail to go');

  await pressHealthKeys(session);
  const after = await readReport(session);
  assert.equal(after.weak.count, 1);
  assert.deepEqual(after.weak.rows.map((row) => row.name), ['Keyboard Club']);
  assert.equal(after.reused.count, 2);
  assert.equal(after.old.count, 2);

  // A server's row opens the server editor, on the servers tab.
  await (await visible(session, '.health-dialog .health-old .health-name', 'old-box')).click();
  await visible(session, '.server-editor .el-dialog__title', '编辑服务器');
  await visible(session, '.tab-servers.active');
});

test('a vault with nothing to report says so', async () => {
  const app = await launch(display, makeHome());
  await createVault(app);
  await menu(app.session, '密码健康');
  await visible(app.session, '.health-dialog .health-clean', '没有发现问题');
});
