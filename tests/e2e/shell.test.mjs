// The program as a whole: window, start-up, log file, content serving, the bridge and the end.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  buildDir,
  descendants,
  E2E_BINARY,
  launchApp,
  logPath,
  makeHome,
  sleep,
  spawnProgram,
  startDisplay,
  waitFor,
} from './harness.mjs';

const STARTUP_LINE = /^\d\d:\d\d:\d\d \[INFO\] Lockwren started! Log file: "(.*)"$/;

// The test build run under strace: every connect, and every file opened (a name look-up reads
// /etc/hosts and /etc/resolv.conf), of it and the processes it starts.
function tracedProgram() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lockwren-trace-'));
  const binary = path.join(dir, 'traced-program.sh');
  const output = path.join(dir, 'trace');
  fs.writeFileSync(
    binary,
    `#!/bin/sh\nexec strace -f -qq -e trace=connect,openat -e signal=none -o '${output}' '${E2E_BINARY}' "$@"\n`,
    { mode: 0o700 },
  );
  return { binary, read: () => fs.readFileSync(output, 'utf8') };
}

// The port of the automation's inspector, which the test build keeps for WebKit's WebDriver.
function inspectorPort(pid) {
  const variable = fs
    .readFileSync(`/proc/${pid}/environ`, 'utf8')
    .split('\0')
    .find((line) => line.startsWith('WEBKIT_INSPECTOR_SERVER='));
  return Number(variable.split(':').pop());
}

let display;
before(async () => {
  display = await startDisplay();
});
after(() => display.stop());

describe('start-up and log file', () => {
  test('first start creates the log, whose first line is the start-up line; a second start appends', async () => {
    const home = makeHome();
    const first = await launchApp({ display, home });
    const size = await first.session.execute('return [innerWidth, innerHeight]');
    assert.deepEqual(size, [920, 670]);
    assert.equal(await first.session.title(), 'Lockwren');
    await first.quit();

    const lines = fs.readFileSync(logPath(home), 'utf8').split('\n');
    const match = STARTUP_LINE.exec(lines[0]);
    assert.ok(match, `first line: ${lines[0]}`);
    assert.equal(match[1], logPath(home));
    assert.match(first.stdout(), /Lockwren started! Log file: /);

    const second = await launchApp({ display, home });
    await second.quit();
    const after2 = fs.readFileSync(logPath(home), 'utf8');
    assert.ok(after2.startsWith(lines.join('\n')), 'the old lines stay in front');
    assert.equal(after2.match(/Lockwren started!/g).length, 2);
  });

  test('with the log file replaced by a directory the program runs and writes no log output', async () => {
    const home = makeHome();
    fs.mkdirSync(logPath(home), { recursive: true });
    const app = await launchApp({ display, home });
    const answer = await app.invoke('vault_exists');
    assert.deepEqual(answer, { ok: true, value: false });
    await app.quit();
    assert.equal(app.stdout(), '');
    assert.equal(app.stderr(), '');
  });
});

describe('files of its own', () => {
  test("with the usual creation mask, what it makes is its owner's alone", async () => {
    const home = makeHome();
    const mask = process.umask(0o022);
    let app;
    try {
      app = await launchApp({ display, home });
    } finally {
      process.umask(mask);
    }
    // The vault directory comes with the first vault_exists.
    await waitFor(() => app.log().includes('vault_exists: '), 'the first vault_exists');
    await app.quit();

    const modes = Object.fromEntries(
      [
        '.local/state/lockwren',
        '.local/state/lockwren/lockwren.log',
        '.local/share/lockwren',
        '.local/share/lockwren/webview',
        '.local/share/lockwren/cache',
      ].map((name) => [name, (fs.statSync(path.join(home, name)).mode & 0o777).toString(8)]),
    );
    assert.deepEqual(modes, {
      '.local/state/lockwren': '700',
      '.local/state/lockwren/lockwren.log': '600',
      '.local/share/lockwren': '700',
      '.local/share/lockwren/webview': '700',
      '.local/share/lockwren/cache': '700',
    });
  });
});

describe('the program\'s processes', () => {
  const name = (pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  // Soft and hard limit, as /proc shows them.
  const coreLimit = (pid) =>
    fs
      .readFileSync(`/proc/${pid}/limits`, 'utf8')
      .split('\n')
      .find((line) => line.startsWith('Max core file size'))
      .split(/\s{2,}/)
      .slice(1, 3);

  test('the program and its web process may not write a core file, whatever limit they got', async () => {
    const home = makeHome();
    const env = { ...process.env, HOME: home, DISPLAY: display.name };
    delete env.WAYLAND_DISPLAY;
    const program = path.join(buildDir, 'lockwren');
    const child = spawn('bash', ['-c', 'ulimit -c unlimited && exec "$0"', program], { env, stdio: 'ignore' });
    try {
      await waitFor(() => fs.existsSync(logPath(home)), 'the start-up');
      const web = await waitFor(
        () => descendants(child.pid).find((pid) => name(pid).startsWith('WebKitWebProces')),
        'the web process',
      );
      assert.deepEqual(coreLimit(child.pid), ['0', '0']);
      assert.deepEqual(coreLimit(web), ['0', '0']);
    } finally {
      child.kill('SIGKILL');
    }
  });

  test('the program runs as it was launched: its own name, and the environment it was given, as do its web processes', async () => {
    const home = makeHome();
    const env = { ...process.env, HOME: home, DISPLAY: display.name, GLIBC_TUNABLES: 'glibc.malloc.check=0', LOCKWREN_PROBE: 'x y' };
    delete env.WAYLAND_DISPLAY;
    delete env.Malloc;
    const child = spawn(path.join(buildDir, 'lockwren'), [], { env, stdio: 'ignore' });
    const environment = (pid) =>
      fs
        .readFileSync(`/proc/${pid}/environ`, 'utf8')
        .split('\0')
        .filter(Boolean)
        .sort();
    try {
      await waitFor(() => fs.existsSync(logPath(home)), 'the start-up');
      const web = await waitFor(
        () => descendants(child.pid).find((pid) => name(pid).startsWith('WebKitWebProces')),
        'the web process',
      );
      assert.equal(name(child.pid), 'lockwren');
      assert.equal(fs.readlinkSync(`/proc/${child.pid}/exe`), path.join(buildDir, 'lockwren'));
      const given = Object.entries(env).map(([key, value]) => `${key}=${value}`).sort();
      assert.deepEqual(environment(child.pid), given);
      const webEnvironment = environment(web);
      for (const variable of ['GLIBC_TUNABLES=glibc.malloc.check=0', 'LOCKWREN_PROBE=x y']) {
        assert.ok(webEnvironment.includes(variable), variable);
      }
      assert.ok(!webEnvironment.some((line) => line.startsWith('Malloc=')));
    } finally {
      child.kill('SIGKILL');
    }
  });
});

describe('content serving', () => {
  test('every embedded file is served byte for byte, and other paths get the host page', async () => {
    const home = makeHome();
    const app = await launchApp({ display, home });
    const dist = path.join(buildDir, 'ui-dist');
    const files = [];
    const walk = (dir) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) walk(full);
        else files.push('/' + path.relative(dist, full));
      }
    };
    walk(dist);
    // The host page, its icon, the script that gives its first frame the stored theme, and the
    // script and style chunks (the first screen's and the ones loaded later) under /assets/.
    assert.deepEqual(files.filter((file) => !file.startsWith('/assets/')).sort(), ['/favicon.svg', '/index.html', '/theme.js']);
    assert.ok(files.filter((file) => file.endsWith('.js')).length >= 2, files.join(' '));
    assert.ok(files.filter((file) => file.endsWith('.css')).length >= 2, files.join(' '));
    const mediaTypes = { '.html': /^text\/html/, '.svg': /^image\/svg\+xml/, '.js': /^text\/javascript/, '.css': /^text\/css/ };
    const fetchHash = `const [url, done] = arguments;
      fetch(url).then(async (r) => {
        const bytes = new Uint8Array(await r.arrayBuffer());
        const digest = await crypto.subtle.digest('SHA-256', bytes);
        done({ status: r.status, type: r.headers.get('content-type'),
               hash: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('') });
      }, (e) => done({ error: String(e) }));`;
    const sha = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
    for (const file of files) {
      const got = await app.session.executeAsync(fetchHash, file);
      assert.equal(got.status, 200, file);
      assert.equal(got.hash, sha(path.join(dist, file)), file);
      assert.match(got.type, mediaTypes[path.extname(file)], file);
    }
    const hostHash = sha(path.join(dist, 'index.html'));
    for (const other of ['/vault', '/unlock/', '/no/such/file.js', '/%69ndex.html']) {
      const got = await app.session.executeAsync(fetchHash, other);
      assert.equal(got.hash, hostHash, other);
      assert.match(got.type, /^text\/html/, other);
    }
    await app.quit();
  });

  test('a reload on /vault loads the interface again without a second start-up line', async () => {
    const home = makeHome();
    const app = await launchApp({ display, home });
    await app.session.navigate('lockwren://app/vault');
    await app.waitForPage();
    await app.session.refresh();
    await app.waitForPage();
    const hasMount = await app.session.execute('return !!document.getElementById("app")');
    assert.equal(hasMount, true);
    await app.quit();
    assert.equal(app.log().match(/Lockwren started!/g).length, 1);
  });
});

describe('command bridge', () => {
  test('answers results as JSON and errors as plain strings', async () => {
    const home = makeHome();
    const app = await launchApp({ display, home });
    assert.deepEqual(await app.invoke('vault_exists'), { ok: true, value: false });
    const wrongType = await app.invoke('generate_password', {
      length: '12',
      useUppercase: true,
      useNumbers: true,
      useSymbols: true,
    });
    assert.equal(wrongType.ok, false);
    assert.equal(typeof wrongType.error, 'string');
    assert.match(wrongType.error, /length/);
    const unknown = await app.invoke('Vault_Exists');
    assert.equal(unknown.ok, false);
    assert.match(unknown.error, /not found/);
    await app.quit();
  });

  test('the page itself holds no message handler; other origins and data: frames are refused', async () => {
    const server = http.createServer((req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end('<script>window.reached = true</script>');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const foreign = `http://127.0.0.1:${server.address().port}/`;
    let hits = 0;
    server.on('request', () => hits++);

    const home = makeHome();
    const app = await launchApp({ display, home });
    const exposed = await app.session.execute(
      'return !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lockwren)',
    );
    assert.equal(exposed, false, 'the handler lives only in the bridge world');

    // A data: frame and a foreign frame never load.
    await app.session.execute(
      `for (const src of [arguments[0], 'data:text/html,<script>parent.postMessage(1,"*")</script>']) {
         const f = document.createElement('iframe'); f.src = src; document.body.appendChild(f);
       }`,
      foreign,
    );
    await sleep(1500);
    // The view cannot be navigated away from the app.
    await app.session.execute('location.href = arguments[0]', foreign);
    await sleep(1500);
    assert.match(await app.session.url(), /^lockwren:\/\/app\//);
    await app.session.execute('window.open(arguments[0])', foreign);
    await sleep(500);
    assert.equal(hits, 0, 'nothing was fetched from the foreign origin');
    await app.quit();
    server.close();
  });
});

describe('content security', () => {
  test('a script in the page reaches no server: image, fetch, WebSocket, beacon and style sheet are blocked', async () => {
    let connections = 0;
    const server = http.createServer((req, res) => res.end('x'));
    server.on('connection', () => connections++);
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const base = `http://127.0.0.1:${server.address().port}`;

    const app = await launchApp({ display, home: makeHome() });
    // Each request ends (refused) before the script answers: image, sheet and socket with an
    // error event, fetch with a rejection; the beacon has no outcome to wait for.
    const outcome = await app.session.executeAsync(
      `const [base, done] = arguments;
       const data = '?vault=secret';
       const ended = (target, events) => new Promise((resolve) => {
         for (const name of events) target.addEventListener(name, () => resolve(name));
       });
       const image = new Image();
       const imageEnded = ended(image, ['error', 'load']);
       image.src = base + '/image' + data;
       document.body.appendChild(image);
       const sheet = document.createElement('link');
       const sheetEnded = ended(sheet, ['error', 'load']);
       sheet.rel = 'stylesheet';
       sheet.href = base + '/sheet' + data;
       document.head.appendChild(sheet);
       const fetched = fetch(base + '/fetch' + data).then(() => 'load', () => 'error');
       let socket = 'error';
       try {
         const ws = new WebSocket(base.replace('http:', 'ws:') + '/socket' + data);
         socket = ended(ws, ['error', 'open']);
       } catch {}
       try { navigator.sendBeacon(base + '/beacon', 'secret'); } catch {}
       Promise.all([imageEnded, sheetEnded, fetched, socket]).then((results) =>
         setTimeout(() => done({ results, violations: window.policyViolations }), 500));`,
      base,
    );
    assert.deepEqual(outcome.results, ['error', 'error', 'error', 'error'], JSON.stringify(outcome));
    // Each is reported as a violation of the directive that governs it (a beacon is queued, then
    // blocked).
    const reported = (directive, path) =>
      outcome.violations.some((v) => v.startsWith(directive) && v.includes(`127.0.0.1:${server.address().port}/${path}`));
    for (const [directive, path] of [
      ['img-src', 'image'],
      ['style-src', 'sheet'],
      ['connect-src', 'fetch'],
      ['connect-src', 'socket'],
      ['connect-src', 'beacon'],
    ]) {
      assert.ok(reported(directive, path), `${path} under ${directive}: ${JSON.stringify(outcome)}`);
    }
    await sleep(500);
    assert.equal(connections, 0, 'nothing reached the loopback server');
    await app.quit();
    server.close();
  });

  // Not every page feature asks the policy: a preconnect link opened a connection and a
  // dns-prefetch link looked a name up. The web context has no network at all; what the program
  // tries is traced, so a look-up counts even when it finds nothing.
  test('no page feature reaches a socket or looks a name up: preconnect, prefetch, dns-prefetch, fetch, image, WebSocket, beacon', async () => {
    const hits = [];
    const server = http.createServer((req, res) => {
      hits.push(`${req.headers.host}${req.url}`);
      res.end('x');
    });
    server.on('connection', () => hits.push('connection'));
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const port = server.address().port;
    const lookedUp = `lockwren-probe-${crypto.randomUUID().slice(0, 8)}.invalid`;
    const traced = tracedProgram();

    const app = await launchApp({ display, home: makeHome(), binary: traced.binary });
    const inspector = inspectorPort(Number(app.read('pid')));
    await app.session.executeAsync(
      `const [port, name, done] = arguments;
       const link = (rel, href) => {
         const element = document.createElement('link');
         element.rel = rel;
         element.href = href;
         document.head.appendChild(element);
       };
       for (const host of ['127.0.0.1:' + port, 'localhost:' + port, name]) {
         const base = 'http://' + host;
         link('preconnect', base + '/');
         link('dns-prefetch', base + '/');
         link('prefetch', base + '/prefetch');
         fetch(base + '/fetch').catch(() => {});
         const image = new Image();
         image.src = base + '/image';
         try { new WebSocket('ws://' + host + '/socket'); } catch {}
         try { navigator.sendBeacon(base + '/beacon', 'secret'); } catch {}
       }
       setTimeout(done, 2000);`,
      port,
      lookedUp,
    );
    await app.quit();
    server.close();

    assert.deepEqual(hits, [], 'nothing reached the loopback server');
    const trace = traced.read();
    assert.ok(trace.includes('connect('), 'the trace holds the connections of the automation');
    const lookups = trace.split('\n').filter((line) => /"\/etc\/(hosts|resolv\.conf)"|htons\(53\)/.test(line));
    assert.deepEqual(lookups, [], 'no name was looked up');
    // Port 0 is where nothing can listen: the system refuses those at once.
    const connections = [...trace.matchAll(/connect\(\d+, \{sa_family=AF_INET6?, sin6?_port=htons\((\d+)\)[^}]*\}/g)];
    const reaching = connections.filter(([, to]) => Number(to) !== inspector && Number(to) !== 0);
    assert.deepEqual(reaching.map(([line]) => line), [], 'no connection but the driver\'s');
  });

  test('the policy comes with every served file and stands in the host page', async () => {
    const app = await launchApp({ display, home: makeHome() });
    const policies = await app.session.executeAsync(
      `const done = arguments[0];
       const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]').content;
       Promise.all(['/', '/vault', '/favicon.svg'].map((path) =>
         fetch(path).then((r) => r.headers.get('content-security-policy'))))
         .then((headers) => done({ meta, headers }), (e) => done({ error: String(e) }));`,
    );
    assert.match(policies.meta, /^default-src 'self'; script-src 'self';/);
    assert.deepEqual(policies.headers, [policies.meta, policies.meta, policies.meta]);
    await app.quit();
  });

  test("the page cannot read another program's clipboard", async () => {
    const holder = spawn('xclip', ['-selection', 'clipboard'], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    holder.stdin.end('copied in another program');
    await new Promise((resolve) => holder.on('exit', resolve));

    const app = await launchApp({ display, home: makeHome() });
    const read = await app.session.executeAsync(
      `const done = arguments[0];
       const field = document.createElement('textarea');
       document.body.appendChild(field);
       field.focus();
       const pasted = document.execCommand('paste');
       const text = field.value;
       const reading = navigator.clipboard && navigator.clipboard.readText
         ? navigator.clipboard.readText().then((t) => 'read: ' + t, () => 'refused')
         : Promise.resolve('no reader');
       reading.then((clipboard) => done({ pasted, text, clipboard }));`,
    );
    assert.deepEqual(read, { pasted: false, text: '', clipboard: read.clipboard });
    assert.notEqual(read.clipboard, 'read: copied in another program');
    await app.quit();
  });
});

describe('the end of the program', () => {
  test('closing the window ends the process with status 0', async () => {
    const home = makeHome();
    const app = await launchApp({ display, home });
    await app.session.closeWindow().catch(() => {});
    assert.equal(await app.exitStatus(), 0);
    await app.quit();
  });

  test('Quit (Ctrl+Q) ends the shipped program with status 0', async () => {
    const home = makeHome();
    const program = spawnProgram({ display, home });
    const window = await waitFor(() => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Lockwren$'], {
          env: { ...process.env, DISPLAY: display.name },
        })
          .toString()
          .trim()
          .split('\n')[0];
      } catch {
        return '';
      }
    }, 'the window');
    await waitFor(() => fs.existsSync(logPath(home)), 'the log file');
    await sleep(1000);
    execFileSync('xdotool', ['windowfocus', '--sync', window, 'key', '--clearmodifiers', 'ctrl+q'], {
      env: { ...process.env, DISPLAY: display.name },
    });
    const status = await Promise.race([program.exited, sleep(15000).then(() => 'still running')]);
    program.child.kill('SIGKILL');
    assert.equal(status, 0);
  });

  test('without a display the program says why on standard error and ends with status 101', async () => {
    const home = makeHome();
    const program = spawnProgram({ display: null, home });
    assert.equal(await program.exited, 101);
    const { stdout, stderr } = program.output();
    assert.equal(stdout, '');
    assert.equal(stderr.trim().split('\n').length, 1);
    assert.match(stderr, /display/);
    assert.equal(fs.existsSync(logPath(home)), false, 'nothing reaches the log');
  });
});
