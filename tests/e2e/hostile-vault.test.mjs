// Damaged and hostile vault files met at start-up: the program comes up on the unlock screen,
// every attempt to unlock says "密码错误，请重试" (or, for a document that decrypted but is not
// one, "密码库文件已损坏，无法读取") and leaves the program running, and the file (or the
// directory in its place) is exactly as it was, down to its time stamp. Documents that decrypt
// and are merely damaged open: damaged-vault.test.mjs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { must, makeHome as scratchHome } from '../faults/invoke.mjs';
import { makeHome, startDisplay, vaultPath, waitFor } from './harness.mjs';
import { isVisible, launch, quitAll, texts, typeInto, unlock, visible } from './main-screen.mjs';

const PASSWORD = 'Hostile-Files-9';
const MiB = 1024 * 1024;
// An attempt on a 100 MiB file carries it through the bridge twice; the others take a moment.
const ATTEMPT_TIMEOUT_MS = 180_000;

let display;
const homes = [];
let salt;
let sound; // the encrypted-data text of a sound, empty vault document
const sealed = {}; // document text -> its encrypted-data text under the same key

before(async () => {
  display = await startDisplay();
  const home = scratchHome();
  homes.push(home);
  let key;
  [key, salt] = await must(home, 'derive_key', { password: PASSWORD, salt: null });
  const seal = (data) => must(home, 'encrypt_data', { data, key });
  sound = await seal('{"entries":[],"servers":[],"passwordGroups":[],"serverGroups":[]}');
  for (const text of ['[1,2]', 'not JSON']) sealed[text] = await seal(text);
});
afterEach(quitAll);
after(() => {
  display.stop();
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
});

const envelope = (members) => JSON.stringify(members);

function flipBit(encryptedData, at) {
  const bytes = Buffer.from(encryptedData, 'base64');
  bytes[at] ^= 0x10;
  return bytes.toString('base64');
}

// An envelope of 100 MiB: the right salt and a valid Base64 text that was never encrypted, so
// that the attempt goes all the way to the cipher. Blanks after the brace make the Base64 text's
// length a multiple of 4.
function hugeEnvelope() {
  let head = `{"salt":"${salt}","encryptedData":"`;
  head = `{${' '.repeat((100 * MiB - head.length - 2) % 4)}${head.slice(1)}`;
  const bytes = Buffer.alloc(100 * MiB, 'A');
  bytes.write(head);
  bytes.write('"}', bytes.length - 2);
  return bytes;
}

function directory(file) {
  fs.mkdirSync(file);
}

function fifo(file) {
  execFileSync('mkfifo', ['-m', '600', file]);
}

function linkToDevZero(file) {
  fs.symlinkSync('/dev/zero', file);
}

function beyondTheBound(file) {
  fs.writeFileSync(file, '');
  fs.truncateSync(file, 256 * MiB + 1);
}

function linkToDirectory(file) {
  fs.mkdirSync(`${file}.target`);
  fs.symlinkSync(`${path.basename(file)}.target`, file);
}

// What the log ends with after an attempt: how far into the unlock each file gets.
const PARSE = /\[ERROR\] Failed to read the vault envelope: Vault file is not JSON$/;
const NO_TEXT = /\[ERROR\] The vault envelope has no encryptedData text$/; // after the key
const CIPHER = /\[ERROR\] Decryption failed \(wrong password\?\): aead::Error$/;
const DOCUMENT = /\[INFO\] Data decrypted successfully$/; // the page refused the document
const DIRECTORY = /\[ERROR\] Failed to load vault: Is a directory \(os error 21\)$/;
const NOT_A_FILE = /\[ERROR\] Failed to load vault: Vault file is not a regular file$/;

const WRONG = '密码错误，请重试';
const DAMAGED = '密码库文件已损坏，无法读取';

// [case, the file's content or a function that puts something else at its path, the log's last
// line after each attempt, the alert (密码错误，请重试 when not given)]. Every case is tried with
// the password the sound envelope was made with.
const cases = [
  ['not JSON', () => 'this is not {"salt": a vault', PARSE],
  ['empty', () => '', PARSE],
  [
    'not UTF-8',
    () => Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x7d]),
    /\[ERROR\] Failed to load vault: stream did not contain valid UTF-8$/,
  ],
  ['a JSON array', () => '[1,2,{"salt":"c2FsdA"}]', NO_TEXT],
  // Without a salt text the key comes from a fresh salt, which opens nothing.
  ['an object without salt', () => envelope({ encryptedData: sound }), CIPHER],
  ['salt a number', () => envelope({ salt: 1234, encryptedData: sound }), CIPHER],
  ['without encryptedData', () => envelope({ salt }), NO_TEXT],
  ['encryptedData cut short', () => envelope({ salt, encryptedData: sound.slice(0, -8) }), CIPHER],
  ['one bit flipped in encryptedData', () => envelope({ salt, encryptedData: flipBit(sound, 20) }), CIPHER],
  ['a document that is an array', () => envelope({ salt, encryptedData: sealed['[1,2]'] }), DOCUMENT, DAMAGED],
  ['a document that is not JSON', () => envelope({ salt, encryptedData: sealed['not JSON'] }), DOCUMENT, DAMAGED],
  ['a file of 100 MiB', hugeEnvelope, CIPHER],
  ['a directory', directory, DIRECTORY],
  ['a symbolic link to a directory', linkToDirectory, DIRECTORY],
  // Read whole, these would hang the interface or exhaust memory.
  ['a FIFO', fifo, NOT_A_FILE],
  ['a symbolic link to /dev/zero', linkToDevZero, NOT_A_FILE],
  [
    'a file of 256 MiB and one byte',
    beyondTheBound,
    /\[ERROR\] Failed to load vault: Vault file is larger than 256 MiB$/,
  ],
];

function freshHome() {
  const home = makeHome('lockwren-hostile-');
  homes.push(home);
  fs.mkdirSync(path.dirname(vaultPath(home)), { recursive: true });
  return home;
}

// The web view's own folders, which live beside the vault in the program's data folder.
const WEB_VIEW_FOLDERS = new Set(['cache', 'webview']);

// Everything a look at the vault directory can tell: names, and for each the kind, size, inode,
// time stamp and content digest (files) or listing (directories), also behind a link. A FIFO or a
// device is not read. The web view's folders are not the vault's and are left out.
function state(home) {
  const dir = path.dirname(vaultPath(home));
  return fs
    .readdirSync(dir)
    .filter((name) => !WEB_VIEW_FOLDERS.has(name))
    .sort()
    .map((name) => {
      const file = path.join(dir, name);
      const link = fs.lstatSync(file, { bigint: true });
      const info = fs.statSync(file, { bigint: true });
      return {
        name,
        link: [link.mode, link.ino, link.mtimeNs],
        target: [info.mode, info.ino, info.size, info.mtimeNs],
        content: info.isDirectory()
          ? fs.readdirSync(file)
          : info.isFile()
            ? createHash('sha256').update(fs.readFileSync(file)).digest('hex')
            : null,
      };
    });
}

function loads(app) {
  return (app.log().match(/Loading vault from: /g) ?? []).length;
}

// One attempt: the password typed and the button pressed, then the alert, an empty field and one
// more load_vault in the log, which ends as `lastLine` says. The alert is closed again, so the next
// attempt shows its own.
async function failedAttempt(app, lastLine, alert) {
  const { session } = app;
  const before = loads(app);
  const field = await typeInto(session, 'input[placeholder="输入主密码"]', PASSWORD);
  await (await visible(session, '.unlock-button')).click();
  await waitFor(
    async () =>
      loads(app) === before + 1 &&
      (await texts(session, '.error-alert .el-alert__title')).join() === alert &&
      (await field.property('value')) === '',
    'the attempt to fail',
    ATTEMPT_TIMEOUT_MS,
  );
  const last = () => app.log().trimEnd().split('\n').at(-1);
  await waitFor(() => lastLine.test(last()), `the log to end in ${lastLine}`, 5000).catch((error) => {
    error.message += ` (it ends in ${JSON.stringify(last())})`;
    throw error;
  });
  await (await visible(session, '.error-alert .el-alert__close-btn')).click();
  await waitFor(async () => !(await isVisible(session, '.error-alert')), 'the alert to close');
}

describe('hostile vault files', () => {
  test('the sound envelope that the cases are made from opens with the password', async () => {
    const home = freshHome();
    fs.writeFileSync(vaultPath(home), envelope({ salt, encryptedData: sound }));
    const app = await launch(display, home);
    await unlock(app, PASSWORD);
  });

  for (const [name, make, lastLine, alert = WRONG] of cases) {
    test(name, async () => {
      const home = freshHome();
      const file = vaultPath(home);
      const made = make(file);
      if (made !== undefined) fs.writeFileSync(file, made);
      const before = state(home);

      const app = await launch(display, home);
      await app.waitForPath('/unlock');
      await failedAttempt(app, lastLine, alert);
      await failedAttempt(app, lastLine, alert);
      assert.equal(await app.session.execute('return location.pathname'), '/unlock');
      assert.equal(app.read('status'), '', 'the program is still running');
      await app.quit();

      assert.deepEqual(state(home), before);
    });
  }
});
