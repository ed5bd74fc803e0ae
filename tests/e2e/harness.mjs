// Runs the real program in a real window under Xvfb, driven through WebKit's WebDriver.
//
//   const display = await startDisplay();
//   const app = await launchApp({ display, home });   // home: a fresh HOME per journey
//   await app.session.find('...');
//   await app.quit();
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { Session } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, '../..');
const buildDir = process.env.LOCKWREN_BUILD_DIR || path.join(repoRoot, 'build');

// The test build (automation compiled in) and the shipped program.
export const E2E_BINARY = path.join(buildDir, 'lockwren-e2e');
export const BINARY = path.join(buildDir, 'lockwren');
export const INVOKE = path.join(buildDir, 'lockwren-invoke');

export function makeHome(prefix = 'lockwren-home-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The program's places below a journey's HOME: the XDG folder variables are left out of every
// environment the harness makes, so the defaults hold.
export function logPath(home) {
  return path.join(home, '.local/state/lockwren/lockwren.log');
}

export function vaultPath(home) {
  return path.join(home, '.local/share/lockwren/vault.enc');
}

export function settingsDir(home) {
  return path.join(home, '.config/lockwren');
}

// Where older Lockwrens kept the vault.
export function oldVaultPath(home) {
  return path.join(home, 'Library/Application Support/Lockwren/vault.enc');
}

function withHome(home) {
  const env = { ...process.env, HOME: home };
  for (const name of ['XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CONFIG_HOME']) delete env[name];
  return env;
}

// A D-Bus daemon of its own, with the session bus's rules; resolves with { address, stop() }.
export async function startPrivateBus() {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    daemon.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    daemon.on('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  return { address, stop: () => daemon.kill('SIGTERM') };
}

// Starts an X server of its own; resolves with { name: ':N', stop() }.
export async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return {
    name: `:${number}`,
    stop() {
      xvfb.kill('SIGTERM');
    },
  };
}

async function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(check, what, timeoutMs = 20000, intervalMs = 50) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await sleep(intervalMs);
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}
export { waitFor };

// The processes that `pid` started, and theirs, as /proc shows them now.
export function descendants(pid) {
  const children = fs
    .readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((name) => {
      try {
        // The parent's pid is the field after the name in parentheses, which may hold blanks.
        const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
        return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
      } catch {
        return false;
      }
    })
    .map(Number);
  return children.flatMap((child) => [child, ...descendants(child)]);
}

// Whether a process that `pid` started has mapped a file whose path ends with `suffix` (a library
// it loaded), as /proc shows them now.
export function startedProcessMaps(pid, suffix) {
  return descendants(pid).some((child) => {
    try {
      return fs.readFileSync(`/proc/${child}/maps`, 'utf8').includes(suffix);
    } catch {
      return false; // a process that has ended meanwhile
    }
  });
}

// A Wayland compositor of its own (weston, headless); resolves with { wayland, runtimeDir, stop() },
// which launchApp takes in place of an X display.
export async function startWeston() {
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lockwren-wayland-'));
  const socket = 'wayland-lockwren';
  const weston = spawn('weston', ['--backend=headless-backend.so', `--socket=${socket}`, '--idle-time=0'], {
    env: { ...process.env, XDG_RUNTIME_DIR: runtimeDir },
    stdio: 'ignore',
  });
  await waitFor(() => fs.existsSync(path.join(runtimeDir, socket)), 'the Wayland compositor');
  return {
    wayland: socket,
    runtimeDir,
    stop() {
      weston.kill('SIGTERM');
    },
  };
}

function environment(display, home, runDir, binary, extra) {
  const env = withHome(home);
  if (display.wayland) {
    delete env.DISPLAY;
    Object.assign(env, { WAYLAND_DISPLAY: display.wayland, XDG_RUNTIME_DIR: display.runtimeDir, GDK_BACKEND: 'wayland' });
    return { ...env, LOCKWREN_E2E_RUN_DIR: runDir, LOCKWREN_E2E_BINARY: binary, ...extra };
  }
  env.DISPLAY = display.name;
  delete env.WAYLAND_DISPLAY;
  env.LOCKWREN_E2E_RUN_DIR = runDir;
  env.LOCKWREN_E2E_BINARY = binary;
  return { ...env, ...extra };
}

// Launches the program through WebKitWebDriver and waits until its page has loaded.
export async function launchApp({ display, home, env = {}, binary = E2E_BINARY }) {
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lockwren-run-'));
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: environment(display, home, runDir, binary, env),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverErr = '';
  driver.stderr.on('data', (d) => (driverErr += d));
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor(async () => (await fetch(`${base}/status`)).ok, 'WebKitWebDriver');
    const session = await Session.create(base, {
      browserName: 'lockwren',
      'webkitgtk:browserOptions': { binary: path.join(here, 'run-app.sh'), args: [] },
    });
    await session.setTimeouts({ script: 30000 });
    const app = new RunningApp(session, driver, runDir, home);
    await app.waitForPage();
    return app;
  } catch (error) {
    driver.kill('SIGKILL');
    error.message += driverErr ? `\nWebKitWebDriver: ${driverErr}` : '';
    throw error;
  }
}

// In the page: reads an answer of the bridge; a string result may follow its header raw.
export const READ_ANSWER = `const readAnswer = (detail) => {
  const end = detail.indexOf('\\n');
  const answer = JSON.parse(end < 0 ? detail : detail.slice(0, end));
  if (answer.text === true) answer.value = detail.slice(end + 1);
  return answer;
};`;

class RunningApp {
  constructor(session, driver, runDir, home) {
    this.session = session;
    this.driver = driver;
    this.runDir = runDir;
    this.home = home;
  }

  read(name) {
    try {
      return fs.readFileSync(path.join(this.runDir, name), 'utf8');
    } catch {
      return '';
    }
  }
  stdout() {
    return this.read('stdout');
  }
  stderr() {
    return this.read('stderr');
  }
  log() {
    try {
      return fs.readFileSync(logPath(this.home), 'utf8');
    } catch {
      return '';
    }
  }

  // Also starts collecting the page's content security policy violations (policyViolations).
  async waitForPage() {
    await waitFor(
      () => this.session.execute('return document.readyState === "complete"'),
      'the page to load',
    );
    await this.session.execute(
      `if (!window.policyViolations) {
         window.policyViolations = [];
         document.addEventListener('securitypolicyviolation', (e) =>
           window.policyViolations.push(e.effectiveDirective + ' ' + e.blockedURI));
       }`,
    );
  }

  // The policy violations reported since the page loaded, as "DIRECTIVE BLOCKED-URI".
  policyViolations() {
    return this.session.execute('return window.policyViolations || []');
  }

  // Waits until the router has settled on a screen and returns its path.
  async waitForPath(expected) {
    await waitFor(
      async () => (await this.session.execute('return location.pathname')) === expected,
      `path ${expected}`,
    );
  }

  // Locks with the navigation bar's button (or `button`, a CSS selector) and goes on in the new
  // view that the lock opens on the unlock screen: the view of the locked vault ends with its web
  // process. The click is made from a timer, after this command's answer has left that view.
  async lock(button = '.lock-button') {
    await waitFor(() => this.session.execute('return !!document.querySelector(arguments[0])', button), button);
    const locked = await this.session.windowHandle();
    await this.session.execute(
      `const button = document.querySelector(arguments[0]);
       setTimeout(() => button.click(), 100);`,
      button,
    );
    const next = await waitFor(
      async () => (await this.session.windowHandles()).find((handle) => handle !== locked),
      'the new view',
    );
    await this.session.switchToWindow(next);
    await waitFor(async () => !(await this.session.windowHandles()).includes(locked), 'the locked view to close');
    await this.waitForPage();
    await this.waitForPath('/unlock');
  }

  // Calls a command through the page's bridge; resolves { ok, value } or { ok: false, error }.
  invoke(name, args = {}) {
    return this.session.executeAsync(
      `const [name, args, done] = arguments;
       ${READ_ANSWER}
       const id = 1e9 + Math.floor(Math.random() * 1e9);
       const onReply = (e) => {
         const r = readAnswer(e.detail);
         if (r.id !== id) return;
         document.removeEventListener('lockwren-reply', onReply);
         done(r.ok ? { ok: true, value: r.value } : { ok: false, error: r.error });
       };
       document.addEventListener('lockwren-reply', onReply);
       document.dispatchEvent(new CustomEvent('lockwren-invoke',
         { detail: JSON.stringify({ id, name, args }) }));`,
      name,
      args,
    );
  }

  async exitStatus(timeoutMs = 20000) {
    const text = await waitFor(() => this.read('status'), 'the program to exit', timeoutMs);
    return Number(text.trim());
  }

  async quit() {
    try {
      await this.session.delete();
    } catch {
      // The session may already be gone with its window.
    }
    this.driver.kill('SIGTERM');
    await new Promise((resolve) => {
      if (this.driver.exitCode !== null) resolve();
      else this.driver.once('exit', resolve);
    });
  }
}

// Runs the shipped program directly (no WebDriver): for start-up and exit checks.
export function spawnProgram({ display, home, env = {}, binary = BINARY }) {
  const childEnv = { ...withHome(home), ...env };
  if (display) childEnv.DISPLAY = display.name;
  else delete childEnv.DISPLAY;
  delete childEnv.WAYLAND_DISPLAY;
  const child = spawn(binary, [], { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    child,
    exited,
    output: () => ({ stdout, stderr }),
  };
}

export { repoRoot, buildDir, sleep };
