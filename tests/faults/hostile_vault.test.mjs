// Vault files that are damaged or not files at all, met at the command level: load_vault and
// decrypt_data answer their errors (or the text, which the store never interprets), nothing
// crashes, and the file stays byte for byte and time stamp for time stamp as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  invoke,
  makeEnvelope,
  makeHome,
  must,
  strayFiles,
  vaultDir,
  vaultPath,
} from './invoke.mjs';

const MiB = 1024 * 1024;
const homes = [];
let key;
let valid; // a sound envelope: { text, plain }

before(async () => {
  const home = freshHome();
  const [k, salt] = await must(home, 'derive_key', { password: 'hostile' });
  key = k;
  valid = await makeEnvelope(home, key, salt, 2_000);
});
after(() => {
  for (const home of homes) fs.rmSync(home, { recursive: true, force: true });
});

function freshHome() {
  const home = makeHome();
  homes.push(home);
  fs.mkdirSync(vaultDir(home), { recursive: true });
  return home;
}

function encryptedDataOf(text) {
  return JSON.parse(text).encryptedData;
}

function withEncryptedData(encryptedData) {
  return JSON.stringify({ salt: JSON.parse(valid.text).salt, encryptedData });
}

// Flips the lowest bit of the decoded byte at `at` (negative: from the end) and encodes again.
function flipDecodedBit(at) {
  const bytes = Buffer.from(encryptedDataOf(valid.text), 'base64');
  bytes[at < 0 ? bytes.length + at : at] ^= 1;
  return withEncryptedData(bytes.toString('base64'));
}

function replacedAt(offset, character) {
  const data = encryptedDataOf(valid.text);
  return withEncryptedData(`${data.slice(0, offset)}${character}${data.slice(offset + 1)}`);
}

function truncated(keep) {
  const data = encryptedDataOf(valid.text);
  return withEncryptedData(data.slice(0, keep < 0 ? data.length + keep : keep));
}

const DOCUMENT = Symbol('the vault document');

// [case, the file's bytes, what decrypt_data answers for the file's encryptedData under the key:
// DOCUMENT, an error text or a pattern of one; none: not tried]. load_vault answers each file's
// text as it is, since the store never interprets it.
const fileCases = [
  ['not JSON', () => 'this is not {"salt": a vault'],
  ['JSON of the wrong shape', () => '[1,2,{"salt":null}]'],
  ['half of an envelope', () => valid.text.slice(0, valid.text.length >> 1)],
  ['empty', () => ''],
  ['without salt', () => JSON.stringify({ encryptedData: encryptedDataOf(valid.text) }), DOCUMENT],
  ['without encryptedData', () => '{"salt":"c2FsdHNhbHRzYWx0"}', /`encryptedData`/],
  ['encryptedData a number', () => '{"salt":"c2FsdA","encryptedData":12}', /`encryptedData`/],
  ['encryptedData one character short', () => truncated(-1), 'Invalid padding'],
  ['encryptedData short by one group', () => truncated(-4), 'aead::Error'],
  ['encryptedData of 13 characters', () => truncated(13), 'Invalid input length: 13'],
  ['encryptedData of 9 bytes', () => truncated(12), 'Invalid encrypted data'],
  ['encryptedData of a nonce alone', () => truncated(16), 'aead::Error'],
  ['encryptedData empty', () => withEncryptedData(''), 'Invalid encrypted data'],
  ['a bit flipped in the nonce', () => flipDecodedBit(0), 'aead::Error'],
  ['a bit flipped in the ciphertext', () => flipDecodedBit(500), 'aead::Error'],
  ['a bit flipped in the tag', () => flipDecodedBit(-1), 'aead::Error'],
  [
    'a character outside the alphabet',
    () => replacedAt(100, '*'),
    'Invalid symbol 42, offset 100.',
  ],
];

test('damaged vault files', async (t) => {
  for (const [name, makeBytes, decrypted] of fileCases) {
    await t.test(name, async () => {
      const home = freshHome();
      const file = vaultPath(home);
      const bytes = Buffer.from(makeBytes());
      fs.writeFileSync(file, bytes);
      const before = fs.statSync(file, { bigint: true });

      const loaded = await invoke(home, 'load_vault');
      assert.deepEqual(loaded, { ok: true, value: bytes.toString('utf8') });
      if (decrypted !== undefined) {
        const { encryptedData } = JSON.parse(loaded.value);
        const answer = await invoke(home, 'decrypt_data', { encryptedData, key });
        if (decrypted === DOCUMENT) assert.deepEqual(answer, { ok: true, value: valid.plain });
        else if (decrypted instanceof RegExp) assert.match(String(answer.error), decrypted);
        else assert.deepEqual(answer, { ok: false, error: decrypted });
      }
      assertUnchanged(home, bytes, before);
    });
  }
});

function assertUnchanged(home, bytes, before) {
  const now = fs.statSync(vaultPath(home), { bigint: true });
  assert.ok(fs.readFileSync(vaultPath(home)).equals(bytes), 'the vault file changed');
  assert.equal(now.mtimeNs, before.mtimeNs);
  assert.equal(now.ino, before.ino);
  assert.deepEqual(strayFiles(home), []);
}

test('a vault file of 100 MiB is read whole, or refused when its end is not UTF-8', async () => {
  const home = freshHome();
  const file = vaultPath(home);
  // An envelope whose encryptedData is 100 MiB of valid Base64 that was never encrypted.
  const prefix = Buffer.from('{"salt":"c2FsdHNhbHRzYWx0","encryptedData":"');
  const bytes = Buffer.alloc(prefix.length + 100 * MiB + 2, 'A');
  prefix.copy(bytes);
  bytes.write('"}', bytes.length - 2);
  fs.writeFileSync(file, bytes);
  let before = fs.statSync(file, { bigint: true });

  const loaded = await invoke(home, 'load_vault');
  assert.equal(loaded.ok, true);
  assert.equal(loaded.value.length, bytes.length);
  assert.equal(loaded.value, bytes.toString('latin1'));
  const encryptedData = JSON.parse(loaded.value).encryptedData;
  assert.deepEqual(await invoke(home, 'decrypt_data', { encryptedData, key }), {
    ok: false,
    error: 'aead::Error',
  });
  assertUnchanged(home, bytes, before);

  bytes[bytes.length - 1] = 0xff;
  fs.writeFileSync(file, bytes);
  before = fs.statSync(file, { bigint: true });
  assert.deepEqual(await invoke(home, 'load_vault'), {
    ok: false,
    error: 'stream did not contain valid UTF-8',
  });
  assertUnchanged(home, bytes, before);
});

// vault.enc that is a directory, a FIFO or a device, directly or through a link, exists but can be
// neither read nor replaced; a file beyond the size bound is not read; a link to nothing is no
// vault at all.
const notAFileCases = [
  {
    name: 'a directory',
    make: (file) => fs.mkdirSync(file),
    exists: true,
    load: 'Is a directory (os error 21)',
    save: 'Is a directory (os error 21)',
  },
  {
    name: 'a symbolic link to a directory',
    make: (file) => {
      fs.mkdirSync(`${file}.target`);
      fs.symlinkSync(`${path.basename(file)}.target`, file);
    },
    exists: true,
    load: 'Is a directory (os error 21)',
    save: 'Is a directory (os error 21)',
  },
  // Reading these whole would hang (no writer ever comes) or never end (the device has no end).
  {
    name: 'a FIFO',
    make: (file) => execFileSync('mkfifo', ['-m', '600', file]),
    exists: true,
    load: 'Vault file is not a regular file',
    save: 'Vault file is not a regular file',
  },
  {
    name: 'a symbolic link to /dev/zero',
    make: (file) => fs.symlinkSync('/dev/zero', file),
    exists: true,
    load: 'Vault file is not a regular file',
    save: 'Vault file is not a regular file',
  },
  {
    name: 'a file of 256 MiB and one byte',
    make: (file) => {
      fs.writeFileSync(file, '');
      fs.truncateSync(file, 256 * MiB + 1);
    },
    exists: true,
    load: 'Vault file is larger than 256 MiB',
  },
  {
    name: 'a symbolic link to nothing',
    make: (file) => fs.symlinkSync('nowhere', file),
    exists: false,
    load: 'Vault does not exist',
  },
];

test('vault.enc that is not a file', async (t) => {
  for (const c of notAFileCases) {
    await t.test(c.name, async () => {
      const home = freshHome();
      const file = vaultPath(home);
      c.make(file);
      const before = fs.lstatSync(file, { bigint: true });
      const entries = fs.readdirSync(vaultDir(home)).sort();

      assert.deepEqual(await invoke(home, 'vault_exists'), { ok: true, value: c.exists });
      assert.deepEqual(await invoke(home, 'load_vault'), { ok: false, error: c.load });
      if (c.save) {
        assert.deepEqual(await invoke(home, 'save_vault', { data: valid.text }), {
          ok: false,
          error: c.save,
        });
      }

      const now = fs.lstatSync(file, { bigint: true });
      assert.equal(now.ino, before.ino);
      assert.equal(now.mtimeNs, before.mtimeNs);
      assert.deepEqual(fs.readdirSync(vaultDir(home)).sort(), entries);
    });
  }
});
