// The vault locks on the desktop's signals when 设置 asks for it, and only then: a fake logind on a
// private system bus and fake screensavers on a private session bus send each signal.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { logPath, makeHome, sleep, startDisplay, startPrivateBus, waitFor } from './harness.mjs';
import { createVault, launch, quitAll, unlock } from './main-screen.mjs';

const SESSION_ID = 'c1';
const SESSION_PATH = `/org/freedesktop/login1/session/${SESSION_ID}`;
const OFF = { clipboardClearSeconds: 30, lockOnScreenLock: false, lockBeforeSleep: false, lockWhenIdle: false, idleLockMinutes: 10 };
const ON = { ...OFF, lockOnScreenLock: true, lockBeforeSleep: true };

// Each signal as gdbus sends it: [bus, object path, interface.member, ...arguments].
const SIGNALS = {
  'the freedesktop screensaver comes on': ['session', '/org/freedesktop/ScreenSaver', 'org.freedesktop.ScreenSaver.ActiveChanged', 'true'],
  'the GNOME screensaver comes on': ['session', '/org/gnome/ScreenSaver', 'org.gnome.ScreenSaver.ActiveChanged', 'true'],
  "logind locks this session": ['system', SESSION_PATH, 'org.freedesktop.login1.Session.Lock'],
  "logind sets this session's LockedHint": [
    'system',
    SESSION_PATH,
    'org.freedesktop.DBus.Properties.PropertiesChanged',
    'org.freedesktop.login1.Session',
    "{'LockedHint': <true>}",
    '@as []',
  ],
  'the system is about to sleep': ['system', '/org/freedesktop/login1', 'org.freedesktop.login1.Manager.PrepareForSleep', 'true'],
};
// Signals that must never lock.
const HARMLESS = {
  'the screensaver goes off': ['session', '/org/freedesktop/ScreenSaver', 'org.freedesktop.ScreenSaver.ActiveChanged', 'false'],
  'another session is locked': ['system', '/org/freedesktop/login1/session/c2', 'org.freedesktop.login1.Session.Lock'],
  'the system has woken up': ['system', '/org/freedesktop/login1', 'org.freedesktop.login1.Manager.PrepareForSleep', 'false'],
};

let display;
let buses;
let app;
before(async () => {
  display = await startDisplay();
  buses = { session: await startPrivateBus(), system: await startPrivateBus() };
  app = await launch(display, makeHome(), {
    DBUS_SESSION_BUS_ADDRESS: buses.session.address,
    DBUS_SYSTEM_BUS_ADDRESS: buses.system.address,
    XDG_SESSION_ID: SESSION_ID,
  });
  await createVault(app);
});
after(async () => {
  await quitAll();
  buses.session.stop();
  buses.system.stop();
  display.stop();
});

// Through the bus's own variable: with --address, gdbus would not register on the bus first.
function send([bus, path, signal, ...args]) {
  const variable = bus === 'session' ? 'DBUS_SESSION_BUS_ADDRESS' : 'DBUS_SYSTEM_BUS_ADDRESS';
  execFileSync('gdbus', ['emit', `--${bus}`, '--object-path', path, '--signal', signal, ...args], {
    env: { ...process.env, [variable]: buses[bus].address },
  });
}

const lockLines = () => fs.readFileSync(logPath(app.home), 'utf8').match(/: the vault locks$/gm)?.length ?? 0;

async function nothingHappens(signals) {
  const view = await app.session.windowHandle();
  const before = lockLines();
  for (const signal of Object.values(signals)) send(signal);
  await sleep(1500);
  assert.deepEqual(await app.session.windowHandles(), [view]);
  assert.equal(await app.session.execute('return location.pathname'), '/vault');
  assert.equal(lockLines(), before);
}

describe('with the lock options off (as out of the box)', () => {
  test('no signal locks the vault', async () => {
    assert.deepEqual(await app.invoke('load_settings'), { ok: true, value: OFF });
    await nothingHappens({ ...SIGNALS, ...HARMLESS });
  });
});

describe('with 屏幕锁定时锁定 and 系统休眠前锁定 on', () => {
  before(async () => {
    assert.deepEqual(await app.invoke('save_settings', ON), { ok: true, value: ON });
  });

  for (const [name, signal] of Object.entries(SIGNALS)) {
    test(`the vault locks within 1 s when ${name}`, async () => {
      const locked = await app.session.windowHandle();
      const before = lockLines();
      send(signal);
      const sentAt = Date.now();
      await waitFor(() => lockLines() === before + 1, 'the lock', 5000, 20);
      const tookMs = Date.now() - sentAt;
      assert.ok(tookMs < 1000, `locked after ${tookMs} ms`);
      const next = await waitFor(async () => (await app.session.windowHandles()).find((h) => h !== locked), 'the new view');
      await app.session.switchToWindow(next);
      await waitFor(async () => !(await app.session.windowHandles()).includes(locked), 'the locked view to close');
      await app.waitForPage();
      await app.waitForPath('/unlock');
      await unlock(app);
    });
  }

  test('the screensaver going off, another session and the wake-up lock nothing', async () => {
    await nothingHappens(HARMLESS);
  });
});

test('without a system bus the program says so once and runs as ever', async () => {
  const home = makeHome();
  const lone = await launch(display, home, {
    DBUS_SESSION_BUS_ADDRESS: buses.session.address,
    DBUS_SYSTEM_BUS_ADDRESS: 'unix:path=/nonexistent/lockwren-no-bus',
  });
  assert.deepEqual(await lone.invoke('vault_exists'), { ok: true, value: false });
  await lone.quit();
  const lines = fs.readFileSync(logPath(home), 'utf8').split('\n');
  assert.equal(lines.filter((line) => line.includes('No system bus (')).length, 1, lines.join('\n'));
  assert.ok(!lines.some((line) => line.includes('[ERROR]')), lines.join('\n'));
});
