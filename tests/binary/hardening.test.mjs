// The shipped program and the extension it loads into its web processes are built hardened:
// position-independent, relocations resolved at start and read-only afterwards, stack canaries and
// checked string and memory functions.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = process.env.LOCKWREN_BUILD_DIR || path.resolve(here, '../../build');
const FILES = {
  program: path.join(buildDir, 'lockwren'),
  'web process extension': path.join(buildDir, 'web-process/liblockwren-page-extension.so'),
};

for (const [name, file] of Object.entries(FILES)) test(`the ${name} is hardened`, async (t) => {
  const readelf = (...flags) => execFileSync('readelf', ['-W', ...flags, file]).toString();
  await t.test('position-independent (an ELF of type DYN)', () => {
    assert.match(readelf('-h'), /^\s*Type:\s+DYN\b/m);
  });
  await t.test('full RELRO: a GNU_RELRO segment and every symbol bound at start', () => {
    assert.match(readelf('-l'), /^\s*GNU_RELRO\s/m);
    const dynamic = readelf('-d');
    assert.ok(
      /\(BIND_NOW\)/.test(dynamic) || /\(FLAGS_1\)\s+Flags:.*\bNOW\b/.test(dynamic),
      'neither BIND_NOW nor FLAGS_1 NOW',
    );
  });
  await t.test('stack protector and FORTIFY checks are linked in', () => {
    const symbols = readelf('--dyn-syms');
    assert.match(symbols, /\b__stack_chk_fail\b/);
    assert.match(symbols, /\b__\w+_chk\b/, 'no checked function such as __snprintf_chk');
  });
});
