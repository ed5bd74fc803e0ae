// Importing a KeePass database in the real window: a KDBX 4 file made by KeePassXC (Argon2d,
// AES-256) with nested groups, history, both forms of two-step key, tags, a custom field, an
// attachment and a recycle bin. A wrong password is refused first and imports nothing; the right
// one shows the preview, and every field is then in the vault file, while no password of the
// database ever reaches the log or the terminal.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchApp, makeHome, repoRoot, startDisplay, vaultPath, waitFor } from './harness.mjs';
import {
  createVault,
  dialogButton,
  openDocument,
  texts,
  toast,
  visible,
  waitClosed,
} from './main-screen.mjs';

const FIXTURES = path.join(repoRoot, 'tests/fixtures/kdbx');
const DATABASE = path.join(FIXTURES, 'keepassxc-argon2d-aes.kdbx');
const PASSWORD = 'correct horse 电池';
const EXPECTED = JSON.parse(fs.readFileSync(path.join(FIXTURES, 'expected.json'), 'utf8'));

let display;
let app;
let home;

before(async () => {
  display = await startDisplay();
});
after(async () => {
  await app?.quit();
  display.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

// The password is put in as the field's value: what is tested is the import, not typing 电池.
async function readWith(password) {
  const input = await visible(app.session, '.import-database-password input');
  await app.session.execute(
    `const el = arguments[0]; el.value = arguments[1]; el.dispatchEvent(new Event('input', { bubbles: true }));`,
    input.ref,
    password,
  );
  await dialogButton(app.session, '.import-dialog', '读取数据库');
}

test('a KeePassXC database is imported with its groups, codes, history and times', async () => {
  home = makeHome();
  app = await launchApp({ display, home });
  await createVault(app);
  const before_ = fs.readFileSync(vaultPath(home), 'utf8');

  const input = await waitFor(
    () => app.session.execute('return document.querySelector("input.import-file")'),
    'the file input',
  );
  await app.session.cmd('POST', `/element/${Object.values(input)[0]}/value`, { text: DATABASE });
  await visible(app.session, '.import-dialog .import-database-password');

  await readWith('not the password');
  await visible(app.session, '.import-dialog .import-database-error', '数据库密码错误或文件已损坏');
  assert.deepEqual(await texts(app.session, '.import-dialog .import-preview'), []);
  assert.equal(
    fs.readFileSync(vaultPath(home), 'utf8'),
    before_,
  );

  await readWith(PASSWORD);
  await visible(app.session, '.import-dialog .import-count', '将导入 3 条密码');
  const preview = (await texts(app.session, '.import-dialog .import-preview'))[0];
  assert.match(preview, /文件格式：KeePass \(KDBX\)/);
  assert.match(preview, /其中 2 条带两步验证码/);
  assert.match(preview, /1 个附件未导入/);
  assert.match(preview, /新建分组：(邮件、个人|个人、邮件)/);
  await dialogButton(app.session, '.import-dialog', '导入');
  await toast(app.session, '已导入 3 条密码');
  await waitClosed(app.session, '.import-dialog');

  const document = await openDocument(app);
  assert.deepEqual([...document.passwordGroups].sort(), ['个人', '邮件'].sort());
  const byTitle = new Map(document.entries.map((entry) => [entry.title, entry]));
  assert.equal(byTitle.size, 3);
  assert.ok(!byTitle.has('已删除'), 'the recycle bin stays behind');
  for (const expected of EXPECTED.entries) {
    const entry = byTitle.get(expected.title);
    assert.ok(entry, expected.title);
    assert.equal(entry.username, expected.username);
    assert.equal(entry.password, expected.password);
    assert.equal(entry.notes, expected.notes);
    assert.equal(entry.url, expected.url === '' ? undefined : expected.url);
    assert.equal(entry.group, expected.group === '' ? undefined : expected.group);
    assert.equal(entry.createdAt, expected.createdAt);
    assert.equal(entry.updatedAt, expected.updatedAt);
    assert.deepEqual(entry.history, expected.history.length > 0 ? expected.history : undefined);
    if (expected.otp === '') assert.equal(entry.otp, undefined);
    else assert.match(entry.otp, /^otpauth:\/\/totp\/.*secret=JBSWY3DPEHPK3PXP/);
  }
  assert.match(byTitle.get('论坛').otp, /digits=8/);

  for (const secret of [PASSWORD, 'new-pass-3', 'old-pass-1', '根密码1', 'JBSWY3DPEHPK3PXP']) {
    assert.ok(!app.log().includes(secret) && !app.stdout().includes(secret) && !app.stderr().includes(secret), secret);
  }
});
