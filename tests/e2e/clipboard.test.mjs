// What the program copies does not linger: it is offered marked as a secret and cleared after the
// delay, and whatever another program copied since is never touched, not even when the program
// ends. (At the end, X itself drops a selection whose owner is gone.)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, afterEach, before, test } from 'node:test';

import { makeHome, sleep, startDisplay, waitFor } from './harness.mjs';
import { EDITOR_INPUTS, addRecord, card, cardButton, cardCommand, createVault, launch, quitAll, selectText, toast, visible } from './main-screen.mjs';

// The test build reads the delay from the environment; the shipped program waits 30 seconds.
const DELAY_SECONDS = 2;
const PASSWORD = 'Copied-Secret-7';

let display;
const others = [];
before(async () => {
  display = await startDisplay();
});
afterEach(async () => {
  await quitAll();
  for (const other of others.splice(0)) other.kill('SIGKILL');
});
after(() => display.stop());

// What the clipboard (or the primary selection) offers as `target`; null when nobody holds it.
function offered(target = 'UTF8_STRING', selection = 'clipboard') {
  try {
    return execFileSync('xclip', ['-o', '-selection', selection, '-t', target], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: ['ignore', 'pipe', 'ignore'],
      // An owner that never answers a request would hold xclip forever; the caller asks again.
      timeout: 5000,
    }).toString();
  } catch {
    return null;
  }
}

// Another program takes the clipboard with its own text and holds it while it runs.
async function otherProgramCopies(text) {
  const other = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-i'], {
    env: { ...process.env, DISPLAY: display.name },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  others.push(other);
  other.stdin.end(text);
  await waitFor(() => offered() === text, 'the other program to hold the clipboard');
  return other;
}

async function copiedPassword(delaySeconds = DELAY_SECONDS) {
  const app = await launch(display, makeHome(), {
    LOCKWREN_CLIPBOARD_CLEAR_SECONDS: String(delaySeconds),
  });
  await createVault(app);
  await addRecord(app.session, 'entry', { title: 'Mail', username: 'me', password: PASSWORD });
  await (await cardButton(app.session, 'Mail', '.copy-password')).click();
  await toast(app.session, '密码已复制到剪贴板');
  await waitFor(() => offered() === PASSWORD, 'the copied password on the clipboard');
  return app;
}

test('a copied password is marked as a secret and gone after the delay', async () => {
  await copiedPassword();
  const targets = offered('TARGETS').split('\n');
  assert.ok(targets.includes('x-kde-passwordManagerHint'), `targets: ${targets.join(' ')}`);
  assert.equal(offered('x-kde-passwordManagerHint'), 'secret');
  assert.equal(offered('text/plain;charset=utf-8'), PASSWORD);

  await waitFor(() => offered() === null, 'the clipboard to be cleared', 20_000);
});

test('what another program copied since stays, after the delay and after the end', async () => {
  const app = await copiedPassword();
  await otherProgramCopies('not ours');
  // Nothing to wait for but the delay itself: it passes, and the other text is still there.
  await sleep((DELAY_SECONDS + 2) * 1000);
  assert.equal(offered(), 'not ours');
  await app.quit();
  assert.equal(offered(), 'not ours');
});

// Selects the revealed password on the card the way a drag of the mouse would.
async function selectRevealedPassword(session) {
  await (await cardButton(session, 'Mail', '.reveal-password')).click();
  await waitFor(async () => (await card(session, 'Mail')).rows.some((row) => row[1] === PASSWORD), 'the password in clear');
  await selectText(session, PASSWORD);
}

test('a password selected in the page is marked as a secret in the primary selection and gone after the delay', async () => {
  const app = await copiedPassword();
  await waitFor(() => offered() === null, 'the clipboard to be cleared', 20_000);
  await selectRevealedPassword(app.session);
  await waitFor(() => offered('UTF8_STRING', 'primary') === PASSWORD, 'the selected password in the primary selection');
  assert.equal(offered('x-kde-passwordManagerHint', 'primary'), 'secret');
  await waitFor(() => offered('UTF8_STRING', 'primary') === null, 'the primary selection to be cleared', 20_000);
});

test('locking clears the clipboard and the primary selection at once, and only where they hold our text', async () => {
  const app = await copiedPassword(30);
  await selectRevealedPassword(app.session);
  await waitFor(() => offered('UTF8_STRING', 'primary') === PASSWORD, 'the selected password in the primary selection');
  assert.equal(offered(), PASSWORD);

  await app.lock();
  await waitFor(() => offered() === null && offered('UTF8_STRING', 'primary') === null, 'both to be cleared', 10_000);
});

// Reads a selection in the background: resolves with xclip's text, null when it was refused, or
// 'no answer' once `stop()` ended a read that was never answered.
function readLater(selection) {
  const reader = spawn('xclip', ['-o', '-selection', selection], {
    env: { ...process.env, DISPLAY: display.name },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  others.push(reader);
  let text = '';
  reader.stdout.on('data', (d) => (text += d));
  const answered = new Promise((resolve) =>
    reader.on('close', (code, signal) => resolve(signal !== null ? 'no answer' : code === 0 ? text : null)),
  );
  return { answered, stop: () => reader.kill('SIGKILL') };
}

// Every request for a selection gets an answer, also one that waits in the program's queue
// while the delay lets go of the selection: the program is held still past the delay with
// three reads waiting, so that it answers the first before its delay clears and the others after.
for (const selection of ['clipboard', 'primary']) {
  test(`reads of the ${selection} that wait while the delay clears it are all answered`, async () => {
    const app = await copiedPassword();
    if (selection === 'primary') {
      await waitFor(() => offered() === null, 'the clipboard to be cleared', 20_000);
      await selectRevealedPassword(app.session);
      await waitFor(() => offered('UTF8_STRING', selection) === PASSWORD, 'the selected password in the primary selection');
    }

    const pid = Number(app.read('pid'));
    process.kill(pid, 'SIGSTOP');
    let reads;
    try {
      await sleep((DELAY_SECONDS + 1) * 1000);
      reads = [readLater(selection), readLater(selection), readLater(selection)];
      await sleep(500);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    const bound = setTimeout(() => reads.forEach((read) => read.stop()), 10_000);
    const answers = await Promise.all(reads.map((read) => read.answered));
    clearTimeout(bound);
    assert.ok(!answers.includes('no answer'), `answers: ${JSON.stringify(answers)}`);
    assert.ok(answers.includes(null), `some read comes after the clearing: ${JSON.stringify(answers)}`);
    assert.ok(answers.every((answer) => answer === null || answer === PASSWORD), `answers: ${JSON.stringify(answers)}`);
  });
}

// Selects the whole text of an input from the keyboard (a click in it, then Ctrl+A). Resolves
// with the range the input reported as selected: the web view drops the selection again once the
// primary selection is taken over (as the program does with what the page selects).
async function selectAllIn(session, input) {
  await input.click();
  await session.execute(
    `const el = arguments[0];
     el.addEventListener('select', () => (el.dataset.selected = el.selectionEnd - el.selectionStart), { once: true });`,
    input.ref,
  );
  await session.chord('\uE009', 'a');
  return waitFor(() => session.execute('return Number(arguments[0].dataset.selected ?? 0)', input.ref), 'the text selected');
}

test('the two-step key stays out of the primary selection while masked, and shows once revealed', async () => {
  const secret = 'JBSWY3DPEHPK3PXP';
  const uri = `otpauth://totp/Mail?secret=${secret}&algorithm=SHA1&digits=6&period=30`;
  const app = await launch(display, makeHome());
  await createVault(app);
  const { session } = app;
  await addRecord(session, 'entry', { title: 'Mail', username: 'me', password: PASSWORD, otp: uri });
  await cardCommand(session, 'Mail', '编辑');
  const inputs = EDITOR_INPUTS['.password-editor'];
  const otp = await visible(session, `.password-editor ${inputs.otp}`);
  assert.equal(await session.execute('return arguments[0].value', otp.ref), uri);
  assert.equal(await otp.attribute('type'), 'password');

  // A title selected first shows that the primary selection follows what the page selects.
  assert.equal(await selectAllIn(session, await visible(session, `.password-editor ${inputs.title}`)), 'Mail'.length);
  await waitFor(() => offered('UTF8_STRING', 'primary') === 'Mail', 'the selected title in the primary selection');
  assert.equal(await selectAllIn(session, otp), uri.length);
  // The web view offers the dots it shows, or nothing; never the key.
  await sleep(1000);
  const primary = offered('UTF8_STRING', 'primary') ?? '';
  assert.ok(!primary.includes(secret) && !primary.includes('otpauth'), `the primary selection holds ${primary}`);

  await (await visible(session, '.password-editor .otp-input .el-input__password')).click();
  assert.equal(await otp.attribute('type'), 'text');
  assert.equal(await selectAllIn(session, otp), uri.length);
  await waitFor(() => offered('UTF8_STRING', 'primary') === uri, 'the revealed key in the primary selection');
});
