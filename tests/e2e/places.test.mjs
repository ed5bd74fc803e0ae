// Where the program keeps its files: the XDG folders, and a vault that an older Lockwren kept in
// ~/Library/Application Support/Lockwren moved to the data folder at start.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { logPath, makeHome, oldVaultPath, startDisplay, vaultPath } from './harness.mjs';
import { createVault, launch, quitAll, unlock } from './main-screen.mjs';

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await quitAll();
  display.stop();
});

const moveLines = (home) => fs.readFileSync(logPath(home), 'utf8').match(/Vault moved from /g) ?? [];

describe('a vault at the old place', () => {
  test('is moved to the data folder once, opens there, and its old folder goes', async () => {
    const made = makeHome();
    const first = await launch(display, made);
    await createVault(first);
    await first.quit();

    const home = makeHome();
    fs.mkdirSync(path.dirname(oldVaultPath(home)), { recursive: true });
    fs.copyFileSync(vaultPath(made), oldVaultPath(home));
    const moved = await launch(display, home);
    await unlock(moved);
    await moved.quit();

    assert.deepEqual(fs.readFileSync(vaultPath(home)), fs.readFileSync(vaultPath(made)));
    assert.equal(fs.statSync(vaultPath(home)).mode & 0o777, 0o600);
    assert.ok(!fs.existsSync(path.dirname(oldVaultPath(home))), 'the emptied old folder is gone');
    assert.equal(moveLines(home).length, 1);

    const again = await launch(display, home);
    await unlock(again);
    await again.quit();
    assert.equal(moveLines(home).length, 1, 'logged once');
  });

  test('beside one at the new place stays, and the log says where it lies', async () => {
    const home = makeHome();
    const app = await launch(display, home);
    await createVault(app);
    await app.quit();
    fs.mkdirSync(path.dirname(oldVaultPath(home)), { recursive: true });
    fs.writeFileSync(oldVaultPath(home), '{"salt":"old","encryptedData":"old"}');
    const restarted = await launch(display, home);
    await unlock(restarted);
    await restarted.quit();

    assert.equal(fs.readFileSync(oldVaultPath(home), 'utf8'), '{"salt":"old","encryptedData":"old"}');
    assert.match(fs.readFileSync(logPath(home), 'utf8'), /an older one lies at ".*Library\/Application Support\/Lockwren\/vault\.enc"/);
  });
});

test('absolute XDG folders are used and relative ones ignored', async () => {
  const home = makeHome();
  const data = makeHome('lockwren-xdg-data-');
  const app = await launch(display, home, { XDG_DATA_HOME: data, XDG_STATE_HOME: 'relative/state' });
  await createVault(app);
  await app.quit();

  assert.ok(fs.existsSync(path.join(data, 'lockwren/vault.enc')));
  assert.ok(!fs.existsSync(vaultPath(home)));
  assert.ok(fs.existsSync(logPath(home)), 'a relative XDG_STATE_HOME leaves the log at its default place');
});
