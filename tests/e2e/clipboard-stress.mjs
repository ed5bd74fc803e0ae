// Stress of the clipboard's answers, not part of any test run (a few minutes):
//
//   LOCKWREN_BUILD_DIR=build node tests/e2e/clipboard-stress.mjs [ROUNDS] [--hold]
//
// The real program copies a password again and again (the copy button, Ctrl+C, a selection in
// the page for the primary selection) and clears it a second later, and now and then locks,
// while readers ask both selections for their text back to back. A read that gets no answer
// within a bound is a hang: every request must be answered, with the text or with a refusal.
// With --hold the program is also held still (SIGSTOP) across each clearing, so that reads wait
// in its queue as it lets the selection go, as they do on a busy machine.
// Prints the reads, the answers with the text, the refusals and the hangs, per selection.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

import { makeHome, sleep, startDisplay, waitFor } from './harness.mjs';
import { addRecord, card, cardButton, createVault, dismissToasts, launch, quitAll, selectText, unlock } from './main-screen.mjs';

const ROUNDS = Number(process.argv.find((arg) => /^\d+$/.test(arg)) ?? 60);
const HOLD = process.argv.includes('--hold');
const PASSWORD = 'Stress-Secret-42';
const READ_BOUND_MS = 3000;

// One read of a selection: 'text', 'refused' (no owner, or no such target) or 'hang'.
function readOnce(display, selection) {
  return new Promise((resolve) => {
    const reader = spawn('xclip', ['-o', '-selection', selection], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    reader.stdout.on('data', (d) => (out += d));
    const bound = setTimeout(() => {
      reader.kill('SIGKILL');
      resolve('hang');
    }, READ_BOUND_MS);
    reader.on('error', () => {
      clearTimeout(bound);
      resolve('refused');
    });
    reader.on('close', (code) => {
      clearTimeout(bound);
      resolve(code === 0 && out === PASSWORD ? 'text' : code === 0 ? 'other' : 'refused');
    });
  });
}

async function readers(display, selection, count, state) {
  const tally = { reads: 0, text: 0, other: 0, refused: 0, hang: 0 };
  const loop = async () => {
    while (!state.stop) {
      const outcome = await readOnce(display, selection);
      tally.reads += 1;
      tally[outcome] += 1;
      if (outcome === 'hang') console.log(`hang: ${selection} at round ${state.round} (${state.step})`);
    }
  };
  await Promise.all(Array.from({ length: count }, loop));
  return tally;
}

async function selectRevealedPassword(session) {
  const shown = async () => (await card(session, 'Mail')).rows.some((row) => row[1] === PASSWORD);
  if (!(await shown())) await (await cardButton(session, 'Mail', '.reveal-password')).click();
  await waitFor(shown, 'the password in clear');
  await selectText(session, PASSWORD);
}

async function pressCtrlC(session) {
  await session.chord('\uE009', 'c');
}

// Waits past the clearing a second after a copy; with --hold, with the program held still.
async function pastTheClearing(pid) {
  if (!HOLD) return sleep(700 + Math.random() * 600);
  process.kill(pid, 'SIGSTOP');
  try {
    await sleep(1500);
  } finally {
    process.kill(pid, 'SIGCONT');
  }
  return sleep(200);
}

const display = await startDisplay();
const state = { stop: false, round: 0, step: 'start' };
let tallies;
try {
  const app = await launch(display, makeHome(), { LOCKWREN_CLIPBOARD_CLEAR_SECONDS: '1' });
  await createVault(app);
  await addRecord(app.session, 'entry', { title: 'Mail', username: 'me', password: PASSWORD });
  const reading = Promise.all([readers(display, 'clipboard', 2, state), readers(display, 'primary', 1, state)]);
  for (state.round = 1; state.round <= ROUNDS; state.round++) {
    const { session } = app;
    const pid = Number(app.read('pid'));
    state.step = 'copy button';
    await (await cardButton(session, 'Mail', '.copy-password')).click();
    await pastTheClearing(pid);
    state.step = 'Ctrl+C';
    await (await cardButton(session, 'Mail', '.copy-password')).click();
    await pressCtrlC(session);
    await pastTheClearing(pid);
    state.step = 'selection';
    await selectRevealedPassword(session);
    await pastTheClearing(pid);
    await dismissToasts(session);
    if (state.round % 10 === 0) {
      state.step = 'lock';
      await (await cardButton(session, 'Mail', '.copy-password')).click();
      await app.lock();
      state.step = 'unlock';
      await unlock(app);
    }
    if (state.round % 10 === 0) console.log(`round ${state.round}: ${fs.readdirSync('/proc/self/fd').length} open files`);
  }
  state.stop = true;
  tallies = await reading;
} finally {
  state.stop = true;
  await quitAll();
  display.stop();
}
const [clipboardTally, primaryTally] = tallies;
console.log(`clipboard: ${JSON.stringify(clipboardTally)}`);
console.log(`primary: ${JSON.stringify(primaryTally)}`);
process.exit(clipboardTally.hang + primaryTally.hang > 0 ? 1 : 0);
