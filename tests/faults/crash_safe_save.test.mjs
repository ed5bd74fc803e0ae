// Saves of real vault envelopes, each killed with SIGKILL at a random moment: whenever the process
// dies, vault.enc holds the whole old envelope or the whole new one and decrypts with the key, and
// whatever a killed save left in the vault directory is gone once a later save succeeds.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { makeEnvelope, makeHome, must, start, strayFiles, vaultDir, vaultPath } from './invoke.mjs';

const ROUNDS = Number(process.env.LOCKWREN_FAULT_ROUNDS || 200);
// Document sizes: small ones that finish before most kills can land, and up to 2.5 MB so that
// the write itself takes long enough to be cut.
const SIZES = [0, 2_000, 60_000, 250_000, 600_000, 1_200_000, 2_500_000];

const home = makeHome();
after(() => fs.rmSync(home, { recursive: true, force: true }));

function startSave(envelope) {
  return start(home, 'save_vault', envelope.args);
}

async function timedSave(envelope) {
  const begin = performance.now();
  const { code } = await startSave(envelope).done;
  assert.equal(code, 0, 'an undisturbed save succeeds');
  return performance.now() - begin;
}

// Kills the save at a random moment of its expected life.
async function killAnytime(save, envelope) {
  await sleep(Math.random() * envelope.duration * 1.1);
  save.child.kill('SIGKILL');
}

// Kills the save within a few milliseconds of its first new file showing up in the vault
// directory, which is where a kill can do the most harm; or when it ends, if it never makes one.
async function killWhileWriting(save) {
  const watcher = fs.watch(vaultDir(home));
  try {
    await Promise.race([
      new Promise((resolve) =>
        watcher.on('change', (_, name) => name !== 'vault.enc' && resolve()),
      ),
      save.done,
    ]);
    await sleep(Math.random() * 5);
    save.child.kill('SIGKILL');
  } finally {
    watcher.close();
  }
}

test('a save killed at any moment leaves the old or the new vault whole', async (t) => {
  const [key, salt] = await must(home, 'derive_key', { password: 'correct horse 电池' });
  const envelopes = [];
  for (const size of SIZES) {
    const envelope = await makeEnvelope(home, key, salt, size);
    envelope.args = JSON.stringify({ data: envelope.text });
    envelopes.push(envelope);
  }
  // How long an undisturbed save of each envelope takes: the kills are spread over that time.
  for (const envelope of envelopes) envelope.duration = await timedSave(envelope);
  let current = envelopes.at(-1);
  let decrypted = null; // the envelope whose text in vault.enc was last decrypted
  let decryptions = 0;

  const outcomes = {
    'finished before the kill': 0,
    'killed before the temporary file existed': 0,
    'killed while writing (before the rename)': 0,
    'killed after the rename': 0,
  };
  let leftoversCleared = 0;

  for (let round = 0; round < ROUNDS; round++) {
    const others = envelopes.filter((e) => e !== current);
    const next = others[Math.floor(Math.random() * others.length)];

    const save = startSave(next);
    await (round % 2 === 0 ? killAnytime(save, next) : killWhileWriting(save));
    const { code, signal } = await save.done;

    const text = fs.readFileSync(vaultPath(home), 'utf8');
    const holdsOld = text === current.text;
    const holdsNew = text === next.text;
    assert.ok(
      holdsOld || holdsNew,
      `round ${round}: vault.enc is neither the old nor the new text`,
    );
    const strays = strayFiles(home);

    if (signal !== 'SIGKILL') {
      assert.equal(code, 0, `round ${round}: the save that outran the kill succeeded`);
      assert.ok(holdsNew, `round ${round}: a finished save left the old text`);
      assert.deepEqual(strays, [], `round ${round}: a finished save left files behind`);
      outcomes['finished before the kill']++;
    } else if (holdsNew) {
      outcomes['killed after the rename']++;
    } else if (strays.length > 0) {
      outcomes['killed while writing (before the rename)']++;
    } else {
      outcomes['killed before the temporary file existed']++;
    }
    const survivor = holdsNew ? next : current;
    if (survivor !== decrypted) {
      // Bytes that decrypted once decrypt again: only a text that changed needs the command.
      const { encryptedData } = JSON.parse(text);
      assert.equal(await must(home, 'decrypt_data', { encryptedData, key }), survivor.plain);
      decrypted = survivor;
      decryptions++;
    }
    current = survivor;

    if (strays.length > 0) {
      // The next save that gets through takes the killed save's leftovers with it.
      const tidy = envelopes.find((e) => e !== current && e.plain.length < 10_000);
      await timedSave(tidy);
      assert.deepEqual(strayFiles(home), [], `round ${round}: ${strays} outlived the next save`);
      assert.equal(fs.readFileSync(vaultPath(home), 'utf8'), tidy.text);
      current = tidy;
      decrypted = null;
      leftoversCleared++;
    }
  }

  t.diagnostic(`${ROUNDS} rounds: ${JSON.stringify(outcomes)}`);
  t.diagnostic(`leftovers removed by the following save: ${leftoversCleared}`);
  // In the other rounds vault.enc kept the bytes that decrypted last time.
  t.diagnostic(`vault.enc decrypted anew after ${decryptions} rounds`);
  const killedMidWrite = outcomes['killed while writing (before the rename)'];
  assert.ok(killedMidWrite > 0, 'no kill landed in the middle of a write: the test proves nothing');
});
