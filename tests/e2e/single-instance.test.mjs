// One program per user: a second start opens no second window on the same vault. With a session
// bus it brings the running window to the front; without one it says that Lockwren is already
// running. Either way it ends with status 0 and leaves no start-up line in the log.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { logPath, makeHome, spawnProgram, startDisplay, waitFor } from './harness.mjs';

const STARTUP = 'Lockwren started! Log file: ';

let display;
const started = [];
before(async () => {
  display = await startDisplay();
});
afterEach(() => {
  for (const child of started.splice(0)) if (child.exitCode === null) child.kill('SIGKILL');
});
after(() => display.stop());

function xdotool(...args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display.name } })
    .toString()
    .trim();
}

function windowNamed(pattern) {
  try {
    return xdotool('search', '--onlyvisible', '--name', pattern).split('\n')[0];
  } catch {
    return '';
  }
}

function start(home, env) {
  const program = spawnProgram({ display, home, env });
  started.push(program.child);
  return program;
}

// The first program, up with its window and its start-up line.
async function first(home, env) {
  const program = start(home, env);
  const window = await waitFor(() => windowNamed('^Lockwren$'), 'the window');
  await waitFor(() => startupLines(home) === 1, 'the start-up line');
  return { program, window };
}

function startupLines(home) {
  if (!fs.existsSync(logPath(home))) return 0;
  return fs.readFileSync(logPath(home), 'utf8').split(STARTUP).length - 1;
}

// A session bus of the journey's own: { address, stop() }.
async function sessionBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  started.push(daemon);
  const address = await new Promise((resolve, reject) => {
    let text = '';
    daemon.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    daemon.on('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  return address;
}

describe('a second start', () => {
  test('without a session bus: it says that Lockwren is already running and ends with 0', async () => {
    const home = makeHome();
    const env = { DBUS_SESSION_BUS_ADDRESS: '' }; // read as no bus at all
    const { program } = await first(home, env);

    const second = start(home, env);
    assert.equal(await second.exited, 0);
    assert.deepEqual(second.output(), { stdout: '', stderr: 'Lockwren is already running.\n' });
    assert.equal(startupLines(home), 1, 'no second start-up line');
    assert.equal(program.child.exitCode, null, 'the first program runs on');
  });

  test('with a session bus: the running window comes to the front and the second ends with 0', async () => {
    const home = makeHome();
    const env = { DBUS_SESSION_BUS_ADDRESS: await sessionBus() };
    const { program, window } = await first(home, env);

    // Another window takes the focus.
    const other = spawn('xmessage', ['-name', 'other-window', '-title', 'other-window', 'other'], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: 'ignore',
    });
    started.push(other);
    const otherWindow = await waitFor(() => windowNamed('^other-window$'), 'the other window');
    xdotool('windowfocus', '--sync', otherWindow);
    assert.equal(xdotool('getwindowfocus'), otherWindow);

    const second = start(home, env);
    assert.equal(await second.exited, 0);
    assert.deepEqual(second.output(), { stdout: '', stderr: '' });
    await waitFor(() => xdotool('getwindowfocus') === window, 'the running window to take the focus');
    assert.equal(startupLines(home), 1, 'no second start-up line');
    assert.equal(program.child.exitCode, null, 'the first program runs on');
    assert.doesNotMatch(program.output().stderr, /WARNING|CRITICAL/);
  });

  test('a second start while the first is still starting leaves it the bus name: a later start brings its window to the front', async () => {
    const home = makeHome();
    const env = { DBUS_SESSION_BUS_ADDRESS: await sessionBus() };
    const program = start(home, env);
    // As soon as the first holds the instance lock, well before its first screen and its bus name.
    const lockFile = path.join(path.dirname(logPath(home)), 'lockwren.lock');
    await waitFor(() => fs.existsSync(lockFile) && fs.readFileSync(lockFile, 'utf8').trim() !== '', 'the instance lock', 20000, 2);
    const early = start(home, env);
    assert.equal(await early.exited, 0);
    assert.match(early.output().stderr, /^(Lockwren is already running\.\n)?$/);

    const window = await waitFor(() => windowNamed('^Lockwren$'), 'the window');
    await waitFor(() => startupLines(home) === 1, 'the start-up line');
    const other = spawn('xmessage', ['-name', 'other-window', '-title', 'other-window', 'other'], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: 'ignore',
    });
    started.push(other);
    const otherWindow = await waitFor(() => windowNamed('^other-window$'), 'the other window');
    xdotool('windowfocus', '--sync', otherWindow);

    // The first takes its name once its first screen is drawn; a start after that finds it there.
    await waitFor(async () => {
      const later = start(home, env);
      await later.exited;
      return later.output().stderr === '';
    }, 'a later start that finds the running window on the bus');
    await waitFor(() => xdotool('getwindowfocus') === window, 'the running window to take the focus');
    assert.doesNotMatch(fs.readFileSync(logPath(home), 'utf8'), /held by another program/);
    assert.equal(program.child.exitCode, null, 'the first program runs on');
  });

  test('a foreign owner of the bus name: Lockwren starts anyway, says why in its log, and sends it nothing', async () => {
    const home = makeHome();
    const address = await sessionBus();
    const env = { DBUS_SESSION_BUS_ADDRESS: address };
    const busEnv = { ...process.env, ...env };
    const foreign = spawn('dbus-test-tool', ['echo', '--name=org.lockwren.Lockwren'], { env: busEnv, stdio: 'ignore' });
    started.push(foreign);
    const owned = () =>
      execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
        '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.lockwren.Lockwren'], { env: busEnv }).toString().includes('true');
    await waitFor(owned, 'the foreign owner of the name');
    const monitor = spawn('dbus-monitor', ['--address', address, "destination='org.lockwren.Lockwren'"], { stdio: ['ignore', 'pipe', 'ignore'] });
    started.push(monitor);
    let sent = '';
    monitor.stdout.on('data', (chunk) => (sent += chunk));

    const { program } = await first(home, env);
    await waitFor(
      () => fs.readFileSync(logPath(home), 'utf8').includes("[WARN] The application's name on the session bus is held by another program (pid "),
      'the reason in the log',
    );
    // A second start finds the lock taken by a program that does not own the name.
    const second = start(home, env);
    assert.equal(await second.exited, 0);
    assert.deepEqual(second.output(), { stdout: '', stderr: 'Lockwren is already running.\n' });
    assert.equal(program.child.exitCode, null, 'the first program runs on');
    assert.equal(foreign.exitCode, null);
    assert.doesNotMatch(sent, /member=Activate/);
  });
});
