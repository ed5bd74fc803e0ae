// A vault of thousands of records: the list draws only the cards near the visible part, and
// scrolling and searching reach every record; a vault of megabytes, whose texts the bridge moves
// in part or hands to the page whole, comes through every save, lock and unlock whole.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';

import { must } from '../faults/invoke.mjs';
import { makeHome, startDisplay, startedProcessMaps, waitFor } from './harness.mjs';
import {
  MASTER,
  addRecord,
  cardNames,
  createVault,
  entryRecord,
  launch,
  quitAll,
  restart,
  typeInto,
  unlock,
  waitForTexts,
  writeDocument,
} from './main-screen.mjs';

const COUNT = 3000;

let display;
before(async () => {
  display = await startDisplay();
});
afterEach(quitAll);
after(() => display.stop());

describe('a large vault', () => {
  test('only cards near the visible part are drawn; scrolling and search reach the last record', async () => {
    let app = await launch(display, makeHome());
    await createVault(app);
    await writeDocument(app, {
      entries: Array.from({ length: COUNT }, (_, i) =>
        entryRecord(`e${i}`, `Site ${i}`, `user${i}`, i % 4 === 0 ? { notes: `note ${i}` } : {}),
      ),
      servers: [],
      passwordGroups: [],
      serverGroups: [],
    });
    app = await restart(app, display);
    const { session } = app;
    await waitForTexts(session, '.stat-number', [String(COUNT)]);
    const drawn = await cardNames(session);
    assert.equal(drawn[0], 'Site 0');
    assert.ok(drawn.length < 20, `${drawn.length} cards drawn`);

    // Scroll to the end: the last cards are drawn, in order, and the first ones are gone.
    await session.execute(`const list = document.querySelector('.content-list'); list.scrollTop = list.scrollHeight;`);
    await waitFor(async () => (await cardNames(session)).at(-1) === `Site ${COUNT - 1}`, 'the last card');
    const atEnd = await cardNames(session);
    assert.ok(!atEnd.includes('Site 0'));
    const numbers = atEnd.map((name) => Number(name.slice(5)));
    assert.deepEqual(numbers, numbers.map((_, i) => numbers[0] + i), 'consecutive, in stored order');
    const bottomGap = await session.execute(
      `const list = document.querySelector('.content-list');
       const cards = list.querySelectorAll('.password-card');
       return list.getBoundingClientRect().bottom - cards[cards.length - 1].getBoundingClientRect().bottom;`,
    );
    assert.ok(bottomGap >= 0 && bottomGap < 1, `the last card ends at the list's end (${bottomGap})`);

    await typeInto(session, '.search-input input', `site ${COUNT - 2}`);
    await waitForTexts(session, '.platform-name', [`Site ${COUNT - 2}`]);
  });

  test('a vault of megabytes comes through an add, locks, unlocks and a restart whole', async () => {
    const entries = Array.from({ length: COUNT }, (_, i) =>
      entryRecord(`m${i}`, `Site ${i}`, `user${i}`, { notes: `备注 ${i}：恢复码在保险箱里 `.repeat(12) }),
    );
    let app = await launch(display, makeHome());
    await createVault(app);
    await writeDocument(app, { entries, servers: [], passwordGroups: [], serverGroups: [] });
    const lockAndUnlock = async () => {
      await app.lock();
      await unlock(app);
    };
    await lockAndUnlock();
    await waitForTexts(app.session, '.stat-number', [String(COUNT)]);

    await addRecord(app.session, 'entry', { title: 'Added last', username: 'late', password: 'Late-Pw-1' });
    await lockAndUnlock();
    await waitForTexts(app.session, '.stat-number', [String(COUNT + 1)]);
    app = await restart(app, display);
    await waitForTexts(app.session, '.stat-number', [String(COUNT + 1)]);
    await typeInto(app.session, '.search-input input', 'added last');
    await waitForTexts(app.session, '.platform-name', ['Added last']);

    // The page's web process took the megabytes whole, beside the bridge's response.
    assert.ok(
      startedProcessMaps(Number(app.read('pid')), '/liblockwren-page-extension.so'),
      'the web process loaded the extension',
    );
    assert.doesNotMatch(app.log(), /could not be handed to the page whole/);

    const { salt, encryptedData } = JSON.parse(await must(app.home, 'load_vault'));
    const [key] = await must(app.home, 'derive_key', { password: MASTER, salt });
    const saved = JSON.parse(await must(app.home, 'decrypt_data', { encryptedData, key }));
    assert.ok(JSON.stringify(saved).length > 1_000_000, 'megabytes of text');
    assert.deepEqual(saved.entries.slice(0, COUNT), entries);
    assert.deepEqual(
      saved.entries.slice(COUNT).map(({ title, username, password }) => ({ title, username, password })),
      [{ title: 'Added last', username: 'late', password: 'Late-Pw-1' }],
    );
  });
});
