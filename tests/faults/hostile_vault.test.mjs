// Vault files that are damaged or not files at all, met at the command level: load_vault and
// decrypt_data answer their errors (or the text, which the store never interprets), nothing
// crashes, and the file stays byte for byte and time stamp for time stamp as it was.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { invoke, makeEnvelope, makeHome, must, strayFiles, vaultDir, vaultPath } from './invoke.mjs';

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

function truncated(keep) {
  const data = encryptedDataOf(valid.text);
  return withEncryptedData(data.slice(0, keep < 0 ? data.length + keep : keep));
}

// Each case writes vault.enc; `load` is load_vault's answer (true: the file's text) and
// `decrypt`, when given, the answer of decrypt_data on the file's encryptedData under the key.
const fileCases = [
  { name: 'not JSON', bytes: () => 'this is not {"salt": a vault', load: true },
  { name: 'JSON of the wrong shape', bytes: () => '[1,2,{"salt":null}]', load: true },
  { name: 'half of an envelope', bytes: () => valid.text.slice(0, valid.text.length >> 1), load: true },
  { name: 'without salt', bytes: () => JSON.stringify({ encryptedData: encryptedDataOf(valid.text) }), load: true, decrypt: { ok: true, value: () => valid.plain } },
  { name: 'without encryptedData', bytes: () => '{"salt":"c2FsdHNhbHRzYWx0"}', load: true, decrypt: { ok: false, error: /`encryptedData`/ } },
  { name: 'encryptedData a number', bytes: () => '{"salt":"c2FsdHNhbHRzYWx0","encryptedData":12}', load: true, decrypt: { ok: false, error: /`encryptedData`/ } },
  { name: 'encryptedData one character short', bytes: () => truncated(-1), load: true, decrypt: { ok: false, error: 'Invalid padding' } },
  { name: 'encryptedData short by one group', bytes: () => truncated(-4), load: true, decrypt: { ok: false, error: 'aead::Error' } },
  { name: 'encryptedData of 13 characters', bytes: () => truncated(13), load: true, decrypt: { ok: false, error: 'Invalid input length: 13' } },
  { name: 'encryptedData of 9 bytes', bytes: () => truncated(12), load: true, decrypt: { ok: false, error: 'Invalid encrypted data' } },
  { name: 'encryptedData of a nonce alone', bytes: () => truncated(16), load: true, decrypt: { ok: false, error: 'aead::Error' } },
  { name: 'encryptedData empty', bytes: () => withEncryptedData(''), load: true, decrypt: { ok: false, error: 'Invalid encrypted data' } },
  { name: 'a bit flipped in the nonce', bytes: () => flipDecodedBit(0), load: true, decrypt: { ok: false, error: 'aead::Error' } },
  { name: 'a bit flipped in the ciphertext', bytes: () => flipDecodedBit(500), load: true, decrypt: { ok: false, error: 'aead::Error' } },
  { name: 'a bit flipped in the tag', bytes: () => flipDecodedBit(-1), load: true, decrypt: { ok: false, error: 'aead::Error' } },
  {
    name: 'a character of encryptedData replaced by one outside the alphabet',
    bytes: () => { const d = encryptedDataOf(valid.text); return withEncryptedData(`${d.slice(0, 100)}*${d.slice(101)}`); },
    load: true,
    decrypt: { ok: false, error: 'Invalid symbol 42, offset 100.' },
  },
  { name: 'not UTF-8', bytes: () => Buffer.from([0x7b, 0x22, 0xc3, 0x28, 0x7d]), load: { ok: false, error: 'stream did not contain valid UTF-8' } },
  { name: 'empty', bytes: () => '', load: true },
];

test('damaged vault files', async (t) => {
  for (const c of fileCases) {
    await t.test(c.name, async () => {
      const home = freshHome();
      const file = vaultPath(home);
      const bytes = Buffer.from(c.bytes());
      fs.writeFileSync(file, bytes);
      const before = fs.statSync(file, { bigint: true });

      const loaded = await invoke(home, 'load_vault');
      assert.deepEqual(loaded, c.load === true ? { ok: true, value: bytes.toString('utf8') } : c.load);
      if (c.decrypt) {
        const args = JSON.parse(loaded.value);
        const answer = await invoke(home, 'decrypt_data', { encryptedData: args.encryptedData, key });
        assert.equal(answer.ok, c.decrypt.ok, JSON.stringify(answer));
        if (c.decrypt.ok) assert.equal(answer.value, c.decrypt.value());
        else if (c.decrypt.error instanceof RegExp) assert.match(answer.error, c.decrypt.error);
        else assert.equal(answer.error, c.decrypt.error);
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

test('a vault file of 100 MiB is read whole, or refused whole when its last byte is not UTF-8', async () => {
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
  assert.deepEqual(await invoke(home, 'decrypt_data', { encryptedData, key }), { ok: false, error: 'aead::Error' });
  assertUnchanged(home, bytes, before);

  bytes[bytes.length - 1] = 0xff;
  fs.writeFileSync(file, bytes);
  before = fs.statSync(file, { bigint: true });
  assert.deepEqual(await invoke(home, 'load_vault'), { ok: false, error: 'stream did not contain valid UTF-8' });
  assertUnchanged(home, bytes, before);
});

// vault.enc that is a directory, directly or through a link, exists but can be neither read nor
// replaced; a link to nothing is no vault at all.
const notAFileCases = [
  { name: 'a directory', make: (file) => fs.mkdirSync(file), exists: true, load: 'Is a directory (os error 21)', save: 'Is a directory (os error 21)' },
  {
    name: 'a symbolic link to a directory',
    make: (file) => { fs.mkdirSync(`${file}.target`); fs.symlinkSync(`${path.basename(file)}.target`, file); },
    exists: true,
    load: 'Is a directory (os error 21)',
    save: 'Is a directory (os error 21)',
  },
  { name: 'a symbolic link to nothing', make: (file) => fs.symlinkSync('nowhere', file), exists: false, load: 'Vault does not exist' },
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
        assert.deepEqual(await invoke(home, 'save_vault', { data: valid.text }), { ok: false, error: c.save });
      }

      const now = fs.lstatSync(file, { bigint: true });
      assert.equal(now.ino, before.ino);
      assert.equal(now.mtimeNs, before.mtimeNs);
      assert.deepEqual(fs.readdirSync(vaultDir(home)).sort(), entries);
    });
  }
});
