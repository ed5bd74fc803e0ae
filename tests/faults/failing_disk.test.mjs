// Saves that the file system stops part-way: each answers the system's error text, leaves the
// vault file that was there byte for byte as it was, and leaves nothing else behind.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import {
  invoke,
  makeEnvelope,
  makeHome,
  must,
  strayFiles,
  vaultDir,
  vaultPath,
} from './invoke.mjs';

const homes = [];
after(() => {
  for (const home of homes) {
    spawnSync('chattr', ['-R', '-i', home], { stdio: 'ignore' });
    fs.rmSync(home, { recursive: true, force: true });
  }
});

function freshHome() {
  const home = makeHome();
  homes.push(home);
  return home;
}

// A home with a saved vault; answers the envelope text and what the file looked like.
async function homeWithVault() {
  const home = freshHome();
  const [key, salt] = await must(home, 'derive_key', { password: 'pw' });
  const old = await makeEnvelope(home, key, salt, 20_000);
  assert.equal(await must(home, 'save_vault', { data: old.text }), null);
  return {
    home,
    key,
    salt,
    oldText: old.text,
    before: fs.statSync(vaultPath(home), { bigint: true }),
  };
}

function assertUntouched({ home, oldText, before }) {
  assert.equal(fs.readFileSync(vaultPath(home), 'utf8'), oldText);
  const now = fs.statSync(vaultPath(home), { bigint: true });
  assert.equal(now.ino, before.ino, 'the vault file was replaced');
  assert.equal(now.mtimeNs, before.mtimeNs, 'the vault file was written');
  assert.deepEqual(strayFiles(home), []);
}

// The file size limit lets the first bytes of the new file through and then fails the write with
// EFBIG (the signal that would end the process is ignored, as a program that handles it would).
test('a save beyond the file size limit fails and keeps the old vault', async (t) => {
  const vault = await homeWithVault();
  const data = (await makeEnvelope(vault.home, vault.key, vault.salt, 300_000)).text;
  for (const limitKiB of [0, 1, 64, 256]) {
    await t.test(`limit ${limitKiB} KiB`, async () => {
      const answer = await invoke(
        vault.home,
        'save_vault',
        { data },
        {
          shell: `ulimit -f ${limitKiB} && trap '' XFSZ`,
        },
      );
      assert.deepEqual(answer, { ok: false, error: 'File too large (os error 27)' });
      assertUntouched(vault);
    });
  }
  // The same save under a limit it fits in goes through.
  const roomy = await invoke(
    vault.home,
    'save_vault',
    { data },
    { shell: "ulimit -f 4096 && trap '' XFSZ" },
  );
  assert.deepEqual(roomy, { ok: true, value: null });
  assert.equal(fs.readFileSync(vaultPath(vault.home), 'utf8'), data);
  assert.deepEqual(strayFiles(vault.home), []);
});

// HOME below an ordinary file: the vault directory cannot be made, so the save has nowhere to go.
test('a save without a vault directory fails and creates nothing', async () => {
  const root = freshHome();
  const blocker = path.join(root, 'not-a-directory');
  fs.writeFileSync(blocker, 'plain file');
  const home = path.join(blocker, 'home');

  assert.deepEqual(await invoke(home, 'vault_exists'), { ok: true, value: false });
  assert.deepEqual(await invoke(home, 'save_vault', { data: '{"salt":"s","encryptedData":"e"}' }), {
    ok: false,
    error: 'Not a directory (os error 20)',
  });
  assert.deepEqual(await invoke(home, 'load_vault'), { ok: false, error: 'Vault does not exist' });
  assert.deepEqual(fs.readdirSync(root), ['not-a-directory']);
  assert.equal(fs.readFileSync(blocker, 'utf8'), 'plain file');
});

// Root ignores permission bits but not the immutable attribute, the nearest thing to a read-only
// disk that a test can set up. Skipped where the attribute cannot be set (no chattr, other file
// systems, no CAP_LINUX_IMMUTABLE).
function setImmutable(file, on) {
  return spawnSync('chattr', [on ? '+i' : '-i', file], { stdio: 'ignore' }).status === 0;
}

test('a save into an immutable vault directory or over an immutable file fails', async (t) => {
  const vault = await homeWithVault();
  const data = (await makeEnvelope(vault.home, vault.key, vault.salt, 1_000)).text;
  for (const target of [vaultDir(vault.home), vaultPath(vault.home)]) {
    await t.test(path.basename(target), async (st) => {
      if (!setImmutable(target, true)) {
        st.skip('the immutable attribute cannot be set here');
        return;
      }
      try {
        const answer = await invoke(vault.home, 'save_vault', { data });
        assert.deepEqual(answer, { ok: false, error: 'Operation not permitted (os error 1)' });
        assertUntouched(vault);
      } finally {
        setImmutable(target, false);
      }
    });
  }
});
