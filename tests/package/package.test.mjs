// The Debian package as a user receives it: its files and fields, the desktop's validators and
// lintian, `cmake --install`, and the program started from the unpacked package.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  buildDir,
  logPath,
  makeHome,
  repoRoot,
  spawnProgram,
  startDisplay,
  startedProcessMaps,
  waitFor,
} from '../e2e/harness.mjs';

const VERSION = process.env.LOCKWREN_VERSION;
const APP_ID = process.env.LOCKWREN_APP_ID;
assert.ok(VERSION && APP_ID, 'LOCKWREN_VERSION and LOCKWREN_APP_ID come from the build');

const ICON_SIZES = [48, 64, 128, 256];
// The browser extension, ready to load unpacked from /usr/share/lockwren/browser-extension.
const EXTENSION_FILES = [
  'background.js',
  'content/forms.js',
  'content/loader.js',
  'content/main.js',
  'content/overlay.js',
  'frame.css',
  'frame.html',
  'frame.js',
  'lib/base64.js',
  'lib/context.js',
  'lib/frameView.js',
  'lib/keyStore.js',
  'lib/programClient.js',
  'lib/sealing.js',
  'manifest.json',
  'vendor/nacl-fast.js',
  'vendor/tweetnacl-LICENSE',
];
const HOST_MANIFEST = 'native-messaging-hosts/org.lockwren.browser_host.json';
// What the program loads into its web processes, found from where the program is.
const PAGE_EXTENSION = 'usr/lib/lockwren/web-process/liblockwren-page-extension.so';
const EXPECTED_FILES = [
  `etc/chromium/${HOST_MANIFEST}`,
  `etc/opt/chrome/${HOST_MANIFEST}`,
  'usr/bin/lockwren',
  'usr/bin/lockwren-browser-host',
  PAGE_EXTENSION,
  ...EXTENSION_FILES.map((name) => `usr/share/lockwren/browser-extension/${name}`),
  `usr/share/applications/${APP_ID}.desktop`,
  'usr/share/doc/lockwren/changelog.gz',
  'usr/share/doc/lockwren/copyright',
  ...ICON_SIZES.map((s) => `usr/share/icons/hicolor/${s}x${s}/apps/${APP_ID}.png`),
  `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
  'usr/share/lintian/overrides/lockwren',
  'usr/share/man/man1/lockwren-browser-host.1.gz',
  'usr/share/man/man1/lockwren.1.gz',
  `usr/share/metainfo/${APP_ID}.metainfo.xml`,
  `usr/lib/mozilla/${HOST_MANIFEST}`,
].sort();
const PROGRAMS = ['usr/bin/lockwren', 'usr/bin/lockwren-browser-host'];

const run = (command, args, options = {}) =>
  execFileSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...options });

let work;
let deb;
let root;
before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'lockwren-package-'));
  run('cpack', ['-G', 'DEB', '-B', path.join(work, 'out')], { cwd: buildDir });
  const arch = run('dpkg', ['--print-architecture']).trim();
  deb = path.join(work, 'out', `lockwren_${VERSION}_${arch}.deb`);
  assert.ok(fs.existsSync(deb), `${deb} was built`);
  root = path.join(work, 'root');
  run('dpkg-deb', ['-x', deb, root]);
});
after(() => fs.rmSync(work, { recursive: true, force: true }));

// `dpkg-deb -c` lines: mode, owner, size, date, time, ./path
function packageEntries() {
  return run('dpkg-deb', ['-c', deb])
    .trim()
    .split('\n')
    .map((line) => {
      const [mode, owner, , , , name] = line.split(/\s+/);
      return { mode, owner, name: name.replace(/^\.\//, '').replace(/\/$/, '') };
    })
    .filter((entry) => entry.name !== '' && entry.name !== '.');
}

function listFiles(dir) {
  return fs
    .readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => path.relative(dir, path.join(entry.parentPath ?? entry.path, entry.name)))
    .sort();
}

function desktopEntry() {
  const text = fs.readFileSync(path.join(root, `usr/share/applications/${APP_ID}.desktop`), 'utf8');
  return Object.fromEntries(
    text
      .split('\n')
      .filter((line) => line.includes('='))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]),
  );
}

describe('contents', () => {
  test('exactly the program, its web process extension, its browser host and its manifests, its menu entry, icons, metadata and documents, owned by root', () => {
    const entries = packageEntries();
    const files = entries.filter((e) => !e.mode.startsWith('d'));
    assert.deepEqual(files.map((e) => e.name).sort(), EXPECTED_FILES);
    for (const entry of entries) {
      const expected = entry.mode.startsWith('d') || PROGRAMS.includes(entry.name)
        ? /^[d-]rwxr-xr-x$/
        : /^-rw-r--r--$/;
      assert.match(entry.mode, expected, entry.name);
      assert.equal(entry.owner, 'root/root', entry.name);
    }
    for (const program of [...PROGRAMS, PAGE_EXTENSION]) {
      const sections = run('readelf', ['-S', '-W', path.join(root, program)]);
      assert.doesNotMatch(sections, /\.symtab|\.debug_info/, `${program} is stripped`);
    }
    // The manifests in the browsers' folders are the package's own configuration files.
    const conffiles = run('dpkg-deb', ['--info', deb, 'conffiles']).trim().split('\n').sort();
    assert.deepEqual(conffiles, [`/etc/chromium/${HOST_MANIFEST}`, `/etc/opt/chrome/${HOST_MANIFEST}`]);
  });

  test('the host manifests name the installed host and the extension', () => {
    for (const place of [`etc/chromium/${HOST_MANIFEST}`, `etc/opt/chrome/${HOST_MANIFEST}`, `usr/lib/mozilla/${HOST_MANIFEST}`]) {
      const manifest = JSON.parse(fs.readFileSync(path.join(root, place), 'utf8'));
      assert.equal(manifest.name, 'org.lockwren.browser_host', place);
      assert.equal(manifest.path, '/usr/bin/lockwren-browser-host', place);
      assert.equal(manifest.type, 'stdio', place);
      if (place.includes('mozilla')) assert.deepEqual(manifest.allowed_extensions, ['browser@lockwren.org']);
      else assert.deepEqual(manifest.allowed_origins, ['chrome-extension://pjjimcijhemdlaojhppilfohibkhollo/']);
    }
  });

  test('the extension: the project version, the fixed key that gives its Chromium id, its Firefox id', () => {
    const manifest = JSON.parse(
      fs.readFileSync(path.join(root, 'usr/share/lockwren/browser-extension/manifest.json'), 'utf8'),
    );
    assert.equal(manifest.version, VERSION);
    // Chromium's id: the first 32 hex digits of the key's SHA-256, written with the letters a to p.
    const digest = createHash('sha256').update(Buffer.from(manifest.key, 'base64')).digest('hex');
    const id = [...digest.slice(0, 32)].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join('');
    assert.equal(id, 'pjjimcijhemdlaojhppilfohibkhollo');
    assert.equal(manifest.browser_specific_settings.gecko.id, 'browser@lockwren.org');
    assert.deepEqual(manifest.content_scripts.map((script) => script.all_frames), [false]);
  });

  test('its fields: the project version, the libraries it links and the fonts it needs', () => {
    const field = (name) => run('dpkg-deb', ['-f', deb, name]).trim();
    assert.equal(field('Package'), 'lockwren');
    assert.equal(field('Version'), VERSION);
    const depends = field('Depends').split(/,\s*/).map((d) => d.split(' ')[0]);
    for (const name of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libargon2-1', 'libssl3']) {
      assert.ok(depends.includes(name), `depends on ${name}: ${depends}`);
    }
    assert.ok(depends.includes('fonts-noto-cjk') && depends.includes('fonts-noto-color-emoji'));
    const ui = JSON.parse(fs.readFileSync(path.join(repoRoot, 'ui/package.json'), 'utf8'));
    assert.equal(ui.version, VERSION, 'the interface package carries the project version');
  });

  test('cmake --install with DESTDIR and a prefix installs the same files', () => {
    const destdir = path.join(work, 'destdir');
    run('cmake', ['--install', buildDir, '--prefix', '/usr', '--strip'], {
      env: { ...process.env, DESTDIR: destdir },
    });
    assert.deepEqual(listFiles(destdir), EXPECTED_FILES);
  });

  test('each PNG icon has the size its directory names', () => {
    for (const size of ICON_SIZES) {
      const png = fs.readFileSync(
        path.join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`),
      );
      assert.equal(png.toString('latin1', 12, 16), 'IHDR');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size]);
    }
  });
});

describe('validators', () => {
  test('the desktop entry and the metadata validate and name the same program', () => {
    run('desktop-file-validate', [path.join(root, `usr/share/applications/${APP_ID}.desktop`)]);
    const metainfo = path.join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`);
    const result = spawnSync('appstreamcli', ['validate', '--no-net', '--explain', metainfo], {
      encoding: 'utf8',
    });
    assert.equal(result.status, 0, result.stdout + result.stderr);

    const entry = desktopEntry();
    assert.equal(entry.Exec, 'lockwren');
    assert.equal(entry.Icon, APP_ID);
    assert.equal(entry.StartupWMClass, APP_ID);
    assert.equal(entry.Categories, 'Utility;Security;');
    const xml = fs.readFileSync(metainfo, 'utf8');
    assert.match(xml, new RegExp(`<id>${APP_ID}</id>`));
    assert.match(xml, new RegExp(`<launchable type="desktop-id">${APP_ID}.desktop</launchable>`));
    assert.match(xml, new RegExp(`<release version="${VERSION}" date="\\d{4}-\\d\\d-\\d\\d"/>`));
  });

  test('lintian reports no error and no missing or faulty manual page', { skip: !hasCommand('lintian') && 'lintian is not installed' }, () => {
    const result = spawnSync('lintian', ['--fail-on', 'error', deb], { encoding: 'utf8' });
    assert.equal(result.status, 0, result.stdout + result.stderr);
    assert.doesNotMatch(result.stdout, /no-manual-page|manual-page|groff-message/, result.stdout);
  });

  test('the manual page renders without warnings and names the places of the files', () => {
    const page = path.join(root, 'usr/share/man/man1/lockwren.1.gz');
    const result = spawnSync('man', ['--warnings', '-E', 'UTF-8', '-l', page], {
      encoding: 'utf8',
      env: { ...process.env, MANWIDTH: '80', MAN_KEEP_FORMATTING: '' },
    });
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stderr, '');
    assert.match(result.stdout, new RegExp(`Lockwren ${VERSION.replaceAll('.', '\\.')}`));
    for (const place of ['$XDG_DATA_HOME/lockwren/vault.enc', '$XDG_STATE_HOME/lockwren/lockwren.log']) {
      assert.ok(result.stdout.includes(place), place);
    }
  });
});

function hasCommand(name) {
  return spawnSync('sh', ['-c', `command -v ${name}`]).status === 0;
}

// xprop draws each image of _NET_WM_ICON under a line "Icon (W x H):"; answers the widths.
function windowIconSizes(window, options) {
  const text = run('xprop', ['-id', window, '-notype', '_NET_WM_ICON'], options);
  return [...text.matchAll(/Icon \((\d+) x \d+\)/g)].map((match) => Number(match[1]));
}

describe('the unpacked program', () => {
  let display;
  before(async () => {
    display = await startDisplay();
  });
  after(() => display.stop());

  test('starts to the setup screen in a window of its desktop class and icon', async () => {
    const home = makeHome();
    const program = spawnProgram({
      display,
      home,
      binary: path.join(root, 'usr/bin/lockwren'),
      // As if installed: the icon theme finds the package's icons.
      env: { XDG_DATA_DIRS: `${path.join(root, 'usr/share')}:/usr/share` },
    });
    try {
      const log = await waitFor(() => {
        const text = fs.existsSync(logPath(home)) ? fs.readFileSync(logPath(home), 'utf8') : '';
        return /vault_exists: .* -> false/.test(text) && text;
      }, 'the first navigation to ask whether a vault exists');
      assert.match(log.split('\n')[0], /^\d\d:\d\d:\d\d \[INFO\] Lockwren started! Log file: /);
      assert.match(program.output().stdout, /Lockwren started!/);

      const x = { env: { ...process.env, DISPLAY: display.name } };
      const escaped = APP_ID.replaceAll('.', '\\.');
      const search = ['search', '--onlyvisible', '--class', `^${escaped}$`];
      const [window] = run('xdotool', search, x).trim().split('\n');
      assert.equal(
        run('xprop', ['-id', window, '-notype', 'WM_CLASS'], x).trim(),
        `WM_CLASS = "${APP_ID}", "${APP_ID}"`,
      );
      // The theme's images of the program's icon, not the default 32 x 32 one.
      const sizes = windowIconSizes(window, x);
      assert.ok(sizes.length > 0 && sizes.every((s) => ICON_SIZES.includes(s)), `${sizes}`);
      // Its web process runs the package's own extension.
      assert.ok(
        startedProcessMaps(program.child.pid, path.join(root, PAGE_EXTENSION)),
        'the web process loaded the extension',
      );
    } finally {
      program.child.kill('SIGTERM');
      await program.exited;
    }
  });
});
