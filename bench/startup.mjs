// Start-up of the program beside the least a GTK + WebKitGTK program needs to show the same built
// interface (bench/minimal_shell.cpp): the time from process start to the page's first command
// (`vault_exists`), and the memory (summed PSS of the process and its WebKit processes) once the
// first screen has settled. The two take turns, and which goes first alternates, so a busy machine
// slows both alike; the ratio is the figure to quote.
//   node bench/startup.mjs [pairs]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { BINARY, buildDir, makeHome, sleep, startDisplay } from '../tests/e2e/harness.mjs';

const pairs = Number(process.argv[2] || 8);
const MINIMAL_SHELL = path.join(buildDir, 'bench/lockwren-minimal-shell');
const UI_DIST = path.join(buildDir, 'ui-dist');
const SETTLE_MS = 1500;

function descendants(pid) {
  const children = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) children.push(Number(entry), ...descendants(Number(entry)));
    } catch {
      // the process ended meanwhile
    }
  }
  return children;
}

// CPU time (user + system) a process and its waited-for children have used, in ms.
function cpuMs(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ticks = fields.slice(11, 15).reduce((sum, f) => sum + Number(f), 0);
    return ticks * 10;  // USER_HZ is 100 on Linux
  } catch {
    return 0;
  }
}

function pssKiB(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(/^Pss:\s+(\d+) kB/m.exec(text)[1]);
  } catch {
    return 0;
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Starts one program with a fresh home; resolves with the milliseconds from spawn to the first
// line on standard output that names `vault_exists`, the CPU time its processes had used by then,
// and the PSS once the page has settled.
async function measure(display, command, args) {
  const env = { ...process.env, DISPLAY: display.name, HOME: makeHome('lockwren-bench-home-') };
  delete env.WAYLAND_DISPLAY;
  const started = performance.now();
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let cpu = 0;
  try {
    const firstCommand = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`${command}: no command within 60 s`)), 60_000);
      child.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('vault_exists')) {
          clearTimeout(timer);
          const elapsed = performance.now() - started;
          cpu = [child.pid, ...descendants(child.pid)].reduce((sum, pid) => sum + cpuMs(pid), 0);
          resolve(elapsed);
        }
      });
      child.on('exit', (code) => reject(new Error(`${command} exited with ${code}`)));
    });
    await sleep(SETTLE_MS);
    const pss = [child.pid, ...descendants(child.pid)].reduce((sum, pid) => sum + pssKiB(pid), 0);
    return { firstCommand, cpu, pss };
  } finally {
    const helpers = descendants(child.pid);
    child.kill('SIGTERM');
    await exited;
    // The web and network processes may still be writing their data for a moment after the
    // program ends: the home goes once they have ended too.
    for (let waited = 0; waited < 5000 && helpers.some((pid) => fs.existsSync(`/proc/${pid}`)); waited += 50) {
      await sleep(50);
    }
    try {
      fs.rmSync(env.HOME, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (error) {
      console.warn(`left behind: ${env.HOME} (${error.code})`);
    }
  }
}

const candidates = [
  { name: 'program', command: BINARY, args: [] },
  { name: 'minimal shell', command: MINIMAL_SHELL, args: [UI_DIST] },
];
const results = new Map(candidates.map((c) => [c.name, { times: [], cpu: [], pss: [] }]));
const ratios = [];
const display = await startDisplay();
try {
  // One unmeasured start of each warms the file cache for both.
  for (const c of candidates) await measure(display, c.command, c.args);
  for (let i = 0; i < pairs; i++) {
    const order = i % 2 === 0 ? candidates : [...candidates].reverse();
    const pair = {};
    for (const c of order) {
      const { firstCommand, cpu, pss } = await measure(display, c.command, c.args);
      results.get(c.name).times.push(firstCommand);
      results.get(c.name).cpu.push(cpu);
      results.get(c.name).pss.push(pss);
      pair[c.name] = firstCommand;
    }
    ratios.push(pair.program / pair['minimal shell']);
  }
} finally {
  display.stop();
}

for (const [name, { times, cpu, pss }] of results) {
  console.log(
    `${name.padEnd(14)} start to first command: median ${median(times).toFixed(0)} ms ` +
      `(${times.map((t) => t.toFixed(0)).join(', ')}); CPU by then: median ${median(cpu)} ms; ` +
      `PSS after start: median ${(median(pss) / 1024).toFixed(1)} MiB`,
  );
}
const program = results.get('program');
const minimal = results.get('minimal shell');
console.log(
  `program / minimal shell over ${pairs} pairs: start ${median(ratios).toFixed(2)}x (median of ` +
    `pair ratios), ${(median(program.times) / median(minimal.times)).toFixed(2)}x (ratio of medians); ` +
    `CPU ${(median(program.cpu) / median(minimal.cpu)).toFixed(2)}x; ` +
    `PSS ${(median(program.pss) / median(minimal.pss)).toFixed(2)}x`,
);
