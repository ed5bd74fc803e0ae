// The relay between the page and the native side: calls written as the page's client writes them
// go on unchanged, every other call is written anew first; both read the same on the native side.
// A long text argument may follow the call's header raw, and a string result its answer's header.
// Only the relay knows where calls go: the page's own world is refused.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { READ_ANSWER, launchApp, makeHome, startDisplay } from './harness.mjs';

let display;
let app;
before(async () => {
  display = await startDisplay();
  app = await launchApp({ display, home: makeHome() });
});
after(async () => {
  await app?.quit();
  display?.stop();
});

// Sends this exact event text; resolves with the parsed answer.
function send(detail) {
  return app.session.executeAsync(
    `const [detail, done] = arguments;
     ${READ_ANSWER}
     const id = JSON.parse(detail.split('\\n', 1)[0]).id;
     const onReply = (e) => {
       const r = readAnswer(e.detail);
       if (r.id !== id) return;
       document.removeEventListener('lockwren-reply', onReply);
       delete r.text;
       done(r);
     };
     document.addEventListener('lockwren-reply', onReply);
     document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail }));`,
    detail,
  );
}

test('a text of quotes, escapes and Chinese goes to encrypt_data and comes back from decrypt_data unchanged', async () => {
  const data = JSON.stringify({ entries: [{ title: '工作 "GitHub"\n\\', notes: '\u0001 ☃ 😀' }] });
  const key = (await send(JSON.stringify({ id: 1, name: 'derive_key', args: { password: 'pw', salt: null } }))).value[0];
  const encrypted = await send(JSON.stringify({ id: 2, name: 'encrypt_data', args: { data, key } }));
  assert.equal(encrypted.ok, true);
  const decrypted = await send(JSON.stringify({ id: 3, name: 'decrypt_data', args: { encryptedData: encrypted.value, key } }));
  assert.deepEqual(decrypted, { id: 3, ok: true, value: data });
});

test('a raw text with NUL, line breaks, quotes and characters beyond the BMP crosses both ways byte for byte', async () => {
  const key = (await send(JSON.stringify({ id: 21, name: 'derive_key', args: { password: 'pw', salt: null } }))).value[0];
  const header = (id, name, args, text) => JSON.stringify({ id, name, args, text });
  // A short text, and one that fills the native side's first read buffer several times over.
  for (const length of [4096, 200_000]) {
    const data = `{"notes":"a\u0000b\n\\"c\\" 中文 😀 \u2028"}`.padEnd(length, ' ');
    const encrypted = await send(`${header(22, 'encrypt_data', { data: '', key }, 'data')}\n${data}`);
    assert.equal(encrypted.ok, true);
    const decrypted = await send(`${header(23, 'decrypt_data', { encryptedData: '', key }, 'encryptedData')}\n${encrypted.value}`);
    assert.ok(decrypted.ok && decrypted.value === data, `${length} characters`);
    assert.deepEqual(decrypted, { id: 23, ok: true, value: data });
  }
  // A text that the header does not name is no call; it is refused under the call's id.
  const refused = await send(`${JSON.stringify({ id: 24, name: 'vault_exists', args: {} })}\ntext`);
  assert.deepEqual(refused, { id: 24, ok: false, error: 'invalid command message' });
});

test('calls the page never writes are read as the page would have written them', async () => {
  const cases = [
    // A length written with a fraction is still the whole number 16 once written anew.
    ['{"id":11,"name":"generate_password","args":{"length":16.0,"useUppercase":true,"useNumbers":true,"useSymbols":false}}',
      (answer) => answer.ok && answer.value.length === 16],
    // A member beside the call's own is dropped, whatever its value.
    ['{"id":12,"name":"derive_key","args":{"password":"pw","salt":null},"extra":1e400}',
      (answer) => answer.ok && answer.value.length === 2],
  ];
  for (const [detail, expected] of cases) {
    const answer = await send(detail);
    assert.ok(expected(answer), `${detail}: ${JSON.stringify(answer)}`);
  }
});

test('malformed calls each come back exactly once under their own id', async () => {
  const calls = [
    '{"id":31,"name":"vault_exists","args":{},"text":5}',
    '{"id":32,"name":"vault_exists","args":{},"text":null}',
    '{"id":33,"name":"encrypt_data","args":{"data":"\\ud800","key":"k"}}',
    '{"id":1e400,"name":"vault_exists","args":{}}',
    '{"id":34,"name":5,"args":{}}',
    '{"id":35,"name":"save_vault","args":{},"text":1}\ntext',
  ];
  const answers = await app.session.executeAsync(
    `const [calls, done] = arguments;
     ${READ_ANSWER}
     const ids = calls.map((call) => JSON.parse(call.split('\\n', 1)[0]).id);
     const seen = [];
     document.addEventListener('lockwren-reply', (e) => {
       const r = readAnswer(e.detail);
       if (!ids.includes(r.id)) return;
       seen.push({ id: String(r.id), ok: r.ok, error: r.error });
       if (seen.length === ids.length) setTimeout(() => done(seen), 500);  // and no second answer
     });
     for (const detail of calls) document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail }));`,
    calls,
  );
  assert.deepEqual(
    answers.map((a) => a.id).sort(),
    ['31', '32', '33', '34', '35', 'Infinity'],
  );
  for (const answer of answers) {
    assert.deepEqual(answer, { id: answer.id, ok: false, error: 'invalid command message' });
  }
});

test("the page's own world has no way to the commands: it cannot see the relay's address, and a guessed one is refused", async () => {
  const seen = await app.session.executeAsync(
    `const done = arguments[0];
     const call = '{"id":91,"name":"vault_exists","args":{}}';
     (async () => {
       // A call through the relay first, so that its request has been made.
       await new Promise((resolve) => {
         document.addEventListener('lockwren-reply', resolve, { once: true });
         document.dispatchEvent(new CustomEvent('lockwren-invoke', { detail: '{"id":90,"name":"vault_exists","args":{}}' }));
       });
       const answers = [];
       for (const url of ['lockwren://app/bridge/' + '0'.repeat(32), 'lockwren://app/', 'lockwren://app/bridge/']) {
         const response = await fetch(url, { method: 'POST', body: new TextEncoder().encode(call) });
         const bytes = await response.arrayBuffer(); // filler follows the answer's announced length
         answers.push(new TextDecoder().decode(new Uint8Array(bytes, 0, Number(response.headers.get('Lockwren-Answer-Length')))));
       }
       const entries = performance.getEntriesByType('resource').map((entry) => entry.name);
       done({ answers, bridgeEntries: entries.filter((name) => name.includes('/bridge/')) });
     })().catch((error) => done({ error: String(error) }));`,
  );
  // The page's performance timeline lists no request of the app's scheme, the relay's included.
  assert.deepEqual(seen.bridgeEntries, [], 'no request of the relay is listed in the page');
  for (const answer of seen.answers) {
    assert.deepEqual(JSON.parse(answer), { id: 91, ok: false, error: "command refused: not the application's page" });
  }
});
