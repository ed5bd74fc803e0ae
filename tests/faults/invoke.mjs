// Runs commands through build/lockwren-invoke, each in a process of its own with its own HOME.
//
//   const home = makeHome();
//   const { ok, value, error } = await invoke(home, 'derive_key', { password: 'pw' });
import { spawn } from 'node:child_process';
import { randomBytes, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = process.env.LOCKWREN_BUILD_DIR || path.resolve(here, '../../build');

export const INVOKE = path.join(buildDir, 'lockwren-invoke');

export function makeHome(prefix = 'lockwren-faults-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export function vaultDir(home) {
  return path.join(home, '.local/share/lockwren');
}

export function vaultPath(home) {
  return path.join(vaultDir(home), 'vault.enc');
}

// Starts one command; the argument object goes in on standard input. Resolves `done` with
// { code, signal, stdout, stderr } (Buffers) when the process has ended. `shell`, if given, is a
// bash snippet run first in the same process (e.g. a ulimit), which then execs the tool.
export function start(home, name, args, { shell } = {}) {
  const argv = [name, '-'];
  const child = shell
    ? spawn('bash', ['-c', `${shell}\nexec "$0" "$@"`, INVOKE, ...argv], { env: envFor(home) })
    : spawn(INVOKE, argv, { env: envFor(home) });
  const stdout = [];
  const stderr = [];
  child.stdout.on('data', (chunk) => stdout.push(chunk));
  child.stderr.on('data', (chunk) => stderr.push(chunk));
  // A process killed while it reads its input closes the pipe under our feet.
  child.stdin.on('error', () => {});
  child.stdin.end(typeof args === 'string' ? args : JSON.stringify(args));
  const done = new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('close', (code, signal) =>
      resolve({ code, signal, stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr) }),
    );
  });
  return { child, done };
}

// Runs one command to its end: { ok: true, value } with the parsed JSON answer, or
// { ok: false, error } with the error text. Anything else (a crash, a signal) throws.
export async function invoke(home, name, args = {}, options = {}) {
  const { code, signal, stdout, stderr } = await start(home, name, args, options).done;
  if (code === 0) return { ok: true, value: JSON.parse(stdout.toString('utf8')) };
  if (code === 1) return { ok: false, error: stderr.toString('utf8') };
  throw new Error(`${name} ended with code ${code} signal ${signal}: ${stderr.toString('utf8')}`);
}

// Like invoke, but a failure throws.
export async function must(home, name, args = {}) {
  const answer = await invoke(home, name, args);
  if (!answer.ok) throw new Error(`${name} failed: ${answer.error}`);
  return answer.value;
}

function envFor(home) {
  return { PATH: process.env.PATH, HOME: home, NO_COLOR: '1' };
}

// A vault document of roughly `size` bytes of JSON text: password entries whose notes carry
// random ASCII and Chinese text, so every document differs from every other.
export function vaultDocument(size) {
  const entries = [];
  let length = 0;
  while (length < size) {
    const notes = randomText(Math.min(64 * 1024, size - length + 1));
    const entry = {
      id: randomUUID(),
      title: '站点',
      username: 'user',
      password: randomText(16),
      notes,
      createdAt: Date.now(),
      updatedAt: Date.now(),
    };
    entries.push(entry);
    length += JSON.stringify(entry).length;
  }
  return JSON.stringify({ entries, servers: [], passwordGroups: [], serverGroups: [] });
}

// Random Base64 symbols in lines of 56, each line ending in a few Chinese characters.
function randomText(length) {
  const symbols = randomBytes(Math.ceil(length * 0.75)).toString('base64');
  return symbols.replace(/.{56}/g, '$& 密码备注\n').slice(0, length);
}

// An envelope made by the real commands: { text, plain } with the envelope's JSON text and the
// document it holds.
export async function makeEnvelope(home, key, salt, size) {
  const plain = vaultDocument(size);
  const encryptedData = await must(home, 'encrypt_data', { data: plain, key });
  return { text: JSON.stringify({ salt, encryptedData }), plain };
}

// Everything in the vault directory but the vault file itself.
export function strayFiles(home) {
  return fs.readdirSync(vaultDir(home)).filter((name) => name !== 'vault.enc');
}

export function fileState(file) {
  const info = fs.lstatSync(file);
  return { mtimeNs: fs.statSync(file, { bigint: true }).mtimeNs, ino: info.ino, mode: info.mode };
}
