// Measures the program in a real window: time from process start to the page's first script,
// and the memory (PSS) of the program and its WebKit processes once the page has loaded.
//   node bench/startup.mjs [runs]
import fs from 'node:fs';

import { launchApp, makeHome, sleep, startDisplay, waitFor } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] || 5);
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

function pssKiB(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+) kB/m.exec(text)[1]);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const display = await startDisplay();
const startTimes = [];
const memories = [];
try {
  for (let i = 0; i < runs; i++) {
    const home = makeHome();
    const app = await launchApp({ display, home });
    await waitFor(() => app.session.execute('return !!document.querySelector("#app > *")'), 'the first screen');
    const pid = Number(fs.readFileSync(`${app.runDir}/pid`, 'utf8'));
    // Module scripts run before DOMContentLoaded: its start is when the first script has run.
    const firstScript = await app.session.execute(`
      const nav = performance.getEntriesByType('navigation')[0];
      return performance.timeOrigin + nav.domContentLoadedEventStart;`);
    startTimes.push(firstScript - Number(fs.readFileSync(`${app.runDir}/started`, 'utf8')));
    await sleep(1000);
    const pids = [pid, ...descendants(pid)];
    memories.push(pids.reduce((sum, p) => sum + pssKiB(p), 0));
    await app.quit();
  }
} finally {
  display.stop();
}
console.log(`process start to first script: median ${median(startTimes).toFixed(0)} ms over ${runs} runs (${startTimes.map((t) => t.toFixed(0)).join(', ')})`);
console.log(`memory (PSS of the program and its WebKit processes): median ${(median(memories) / 1024).toFixed(1)} MiB (${memories.map((m) => (m / 1024).toFixed(1)).join(', ')})`);
