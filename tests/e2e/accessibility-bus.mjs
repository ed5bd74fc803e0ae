// The accessibility bus that screen readers read programs through (AT-SPI), for journeys that act
// as a screen reader user would: a session bus of the journey's own with the bus launcher on it,
// a reader of the program's tree (atspi/tree.py, on Debian's python3-pyatspi), and typed keys.
//
//   const bus = await startAccessibilityBus(display);
//   const program = startProgram(bus, home);
//   const reader = await readTree(bus, program.pid);
//   const tree = await reader.tree();
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import { BINARY, startPrivateBus } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// Debian's interpreter, for which python3-pyatspi is installed (a python3 earlier on the PATH may
// not have it).
const PYTHON = '/usr/bin/python3';
const BUS_LAUNCHER = '/usr/libexec/at-spi-bus-launcher';

// What a process on the journey's buses is given: the session bus, the display, and nothing that
// switches the toolkit's accessibility off. HOME stays the journey's to give.
function busEnvironment(display, address) {
  const env = { ...process.env, DISPLAY: display.name, DBUS_SESSION_BUS_ADDRESS: address };
  for (const name of ['HOME', 'NO_AT_BRIDGE', 'GTK_A11Y', 'AT_SPI_BUS_ADDRESS', 'WAYLAND_DISPLAY']) delete env[name];
  return env;
}

// A session bus of its own and the accessibility bus launched on it; resolves with
// { env, stop() }, env being what the program and the reader are started with.
export async function startAccessibilityBus(display) {
  const bus = await startPrivateBus();
  const env = busEnvironment(display, bus.address);
  const launcher = spawn(BUS_LAUNCHER, ['--launch-immediately'], { env, stdio: 'ignore' });
  return {
    env,
    stop() {
      launcher.kill('SIGTERM');
      bus.stop();
    },
  };
}

// Starts the shipped program on the journey's buses; resolves with { pid, exited, stop() }.
export function startProgram(bus, home) {
  const child = spawn(BINARY, [], { env: { ...bus.env, HOME: home }, stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  return {
    pid: child.pid,
    exited,
    stop() {
      child.kill('SIGTERM');
      return exited;
    },
  };
}

// The reader of the program's tree: one request a line, one JSON answer a line.
export async function readTree(bus, pid) {
  const child = spawn(PYTHON, [path.join(here, 'atspi/tree.py'), String(pid)], {
    env: bus.env,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.resolve(JSON.parse(line)));
  child.on('exit', (code) => {
    for (const request of waiting.splice(0)) request.reject(new Error(`the tree reader exited with ${code}`));
  });
  const ask = (request) =>
    new Promise((resolve, reject) => {
      waiting.push({ resolve, reject });
      child.stdin.write(`${JSON.stringify(request)}\n`);
    });
  const answered = async (request) => {
    const reply = await ask(request);
    if (reply.error) throw new Error(reply.error);
    return reply;
  };
  return {
    /** The web view's document: nested { role, name, states, text?, children }, with paths. */
    async tree() {
      const { tree } = await answered({ op: 'tree' });
      return withPaths(tree, []);
    },
    /** Does the first action (a click) of the node. */
    click(node) {
      return answered({ op: 'click', path: node.path });
    },
    /** Gives the node the focus, as a screen reader's own navigation does. */
    focus(node) {
      return answered({ op: 'focus', path: node.path });
    },
    stop() {
      child.stdin.end();
      child.kill('SIGTERM');
    },
  };
}

function withPaths(node, nodePath) {
  return { ...node, path: nodePath, children: node.children.map((child, i) => withPaths(child, [...nodePath, i])) };
}

/** Every node of the tree, depth first. */
export function allNodes(node) {
  return [node, ...node.children.flatMap(allNodes)];
}

/** The nodes of this role (and name, a string or a pattern) in the tree. */
export function findAll(tree, role, name) {
  return allNodes(tree).filter(
    (node) =>
      node.role === role &&
      (name === undefined || (name instanceof RegExp ? name.test(node.name) : node.name === name)),
  );
}

/** The node that has the focus, if any but the document. */
export function focusedNode(tree) {
  return allNodes(tree)
    .slice(1)
    .find((node) => node.states.includes('focused'));
}

/** The focusable nodes without a name, as "role (text)", for an assertion's message. */
export function unnamedFocusable(tree) {
  return allNodes(tree)
    .filter((node) => node.states.includes('focusable') && node.name.trim() === '')
    .map((node) => `${node.role}${node.text ? ` (${node.text.slice(0, 40)})` : ''}`);
}

/** Presses keys in the window with the X focus, as xdotool names them ("ctrl+n", "Tab"). */
export function pressKeys(display, ...keys) {
  execFileSync('xdotool', ['key', '--clearmodifiers', ...keys], { env: { ...process.env, DISPLAY: display.name } });
}

/** Types text into the window with the X focus. */
export function typeText(display, text) {
  execFileSync('xdotool', ['type', '--clearmodifiers', '--delay', '15', text], {
    env: { ...process.env, DISPLAY: display.name },
  });
}
