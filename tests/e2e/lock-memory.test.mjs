// Nothing of the vault outlives a lock: 1 second after it, no process of the program (the program
// itself and every web, network or helper process it started) holds a record's text or the master
// password anywhere in its memory. Every kind of secret carries its own marker (title, user name,
// password, notes, two-step secret, old password, a trashed record, one deleted for good, the
// master password), and the health report, the trash and an export are used before the lock.
// Read as root through /proc/PID/mem, as Latin-1 and as UTF-16LE.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { makeHome, sleep, startDisplay, waitFor } from './harness.mjs';
import { scan } from './process-memory.mjs';
import {
  createVault,
  entryRecord,
  isVisible,
  launch,
  menu,
  quitAll,
  serverRecord,
  toast,
  unlock,
  visible,
  waitForTexts,
  writeDocument,
} from './main-screen.mjs';

const COUNT = 1000;
const TRASHED = 21;

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());

// Every kind of secret a vault holds, each with its own marker so that a finding names its kind.
// Base32 letters only, so that the marker can stand in a two-step secret as well.
const BASE32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
const tag = Array.from(crypto.randomBytes(12), (byte) => BASE32[byte % 32]).join('');
const KINDS = ['TITLE', 'USER', 'PASS', 'NOTE', 'OTP', 'HIST', 'TRASH', 'PURGED'];
const marker = (kind) => `MK${tag}${kind}`;
const master = `Master-${tag}-1`;

function markedDocument() {
  const secrets = (i) => ({
    password: `${marker('PASS')}${i}`,
    notes: `${marker('NOTE')}${i}`,
    otp: `otpauth://totp/Mail?secret=${marker('OTP')}${i % 10 === 0 ? 'A' : 'B'}&algorithm=SHA1&digits=6&period=30`,
    history: [{ password: `${marker('HIST')}${i}`, changedAt: 1741305600000 }],
  });
  const trashed = (kind, i) => ({
    kind: 'entry',
    deletedAt: Date.now() - 60_000 * (i + 1),
    record: entryRecord(`t${i}`, `${marker(kind)}-title-${i}`, `${marker(kind)}-user-${i}`, {
      password: `${marker(kind)}-pw-${i}`,
      notes: `${marker(kind)}-note-${i}`,
      history: [{ password: `${marker(kind)}-old-${i}`, changedAt: 1741305600000 }],
    }),
  });
  return {
    entries: Array.from({ length: COUNT }, (_, i) =>
      entryRecord(`e${i}`, `${marker('TITLE')}${i}`, `${marker('USER')}${i}`, secrets(i)),
    ),
    servers: [serverRecord('s0', `${marker('TITLE')}server`, { username: `${marker('USER')}root`, ...secrets(COUNT) })],
    passwordGroups: [],
    serverGroups: [],
    // The newest is deleted for good on its own, the others with the whole trash.
    trash: [trashed('PURGED', 0), ...Array.from({ length: TRASHED - 1 }, (_, i) => trashed('TRASH', i + 1))],
  };
}

// The health report is asked for and its check runs to its end.
async function useHealthReport(session) {
  await menu(session, '密码健康');
  await visible(session, '.health-dialog .el-dialog__title', '密码健康');
  await waitFor(async () => !(await isVisible(session, '.health-dialog .health-progress')), 'the check to end');
  await visible(session, '.health-dialog .health-row');
  await session.chord('\uE00C'); // Escape
  await waitFor(async () => !(await isVisible(session, '.health-dialog')), 'the report to close');
}

// Answers the confirmation that stands over the trash dialog.
async function confirmOverDialog(session, message) {
  await visible(session, '.el-message-box__message', message);
  await (await visible(session, '.el-message-box__btns .el-button', '确定')).click();
  await waitFor(async () => !(await isVisible(session, '.el-message-box')), 'the confirmation to close');
}

// 永久删除 on the newest record, then 清空回收站 for the rest. Nothing of a record is sent to the
// page or read from it here: what the driver carries passes through the program's process.
async function useTrash(session) {
  const rows = () => session.execute(`return document.querySelectorAll('.trash-dialog .trash-row').length`);
  // The list draws only the rows near its visible part. Whether the newest row changed is asked in
  // the page, so that its text never crosses to the driver.
  const newestIsNoLonger = (script) =>
    session.execute(`const name = document.querySelector('.trash-dialog .trash-row .trash-name');
      ${script}`);
  await menu(session, '回收站');
  await waitFor(async () => (await rows()) > 0 && (await rows()) <= TRASHED, 'the trash rows');
  await newestIsNoLonger('window.lockwrenNewestTrashed = name.textContent;');
  await (await visible(session, '.trash-dialog .trash-row:first-child .trash-purge')).click();
  await confirmOverDialog(session, '确定永久删除此记录吗？');
  await waitFor(
    async () => newestIsNoLonger('return name !== null && name.textContent !== window.lockwrenNewestTrashed;'),
    'the purged record to go',
  );
  await newestIsNoLonger('delete window.lockwrenNewestTrashed;');
  await (await visible(session, '.trash-dialog .trash-empty-all')).click();
  await confirmOverDialog(session, '确定清空回收站吗？');
  await visible(session, '.trash-dialog .trash-empty', '回收站是空的');
  await session.chord('\uE00C'); // Escape
  await waitFor(async () => !(await isVisible(session, '.trash-dialog')), 'the trash to close');
}

async function useExport(session) {
  await menu(session, '导出…');
  await visible(session, '.el-message-box');
  await (await visible(session, '.el-message-box__btns .el-button', '确定')).click();
  await toast(session, '导出完成');
}

test('1 s after a lock, no process of the program holds a record, a password, a trashed record or the master password', async (t) => {
  const home = makeHome();
  const env = { LOCKWREN_DOWNLOAD_DIR: path.join(home, 'Downloads') };
  fs.mkdirSync(env.LOCKWREN_DOWNLOAD_DIR);
  let app = await launch(display, home, env);
  await createVault(app, master);
  await writeDocument(app, markedDocument(), master);
  await app.quit();
  app = await launch(display, home, env);
  await unlock(app, master);
  await waitForTexts(app.session, '.stat-number', [String(COUNT)]);
  const pid = Number(app.read('pid'));
  const named = ({ pid: where, name, needle, count }) =>
    `${name} (${where === pid ? 'program' : where}): ${needle === master ? 'master password' : needle.slice(marker('').length)} ×${count}`;
  // The scan finds what it looks for while the vault is open.
  assert.ok(scan(pid, [marker('PASS')]).length > 0, 'the open vault is seen in memory');

  await useHealthReport(app.session);
  await useTrash(app.session);
  // What the removed records left while the vault is still open, for the one who reads the run.
  for (const finding of scan(pid, [marker('TRASH'), marker('PURGED')])) t.diagnostic(`open vault: ${named(finding)}`);
  await useExport(app.session);
  await app.lock();
  await sleep(1000);

  const findings = scan(pid, [...KINDS.map(marker), master]);
  for (const finding of findings) t.diagnostic(named(finding));
  assert.deepEqual(findings.map(named), []);
});
