// Times the encrypted backup in the real program (WebKitGTK under Xvfb, driven through WebDriver)
// on a vault of 10,000 password entries plus as many server records: from the click on
// 导出加密备份 to its toast 加密备份已保存, the file written where the save dialog (answered at
// once, LOCKWREN_DOWNLOAD_DIR) put it. The
// time is taken inside the page (performance.now()), from the item's click, so WebDriver round
// trips do not count.
//
//   node bench/backup-export.mjs [runs]    (LOCKWREN_BACKUP_SIZES=10000 by default)
// With LOCKWREN_BENCH_EARLIER_BUILD=DIR, an earlier build's program (DIR/lockwren-e2e) is measured
// too, on the same vault just before this one's, for a before-and-after in one run.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { E2E_BINARY, launchApp, makeHome, sleep, startDisplay, vaultPath, waitFor } from '../tests/e2e/harness.mjs';
import { dismissToasts, menu, typeInto, visible } from '../tests/e2e/main-screen.mjs';
import { PASSWORD, writeVault } from './support/benchVault.mjs';

const runs = Math.max(5, Number(process.argv[2] || 10));
const sizes = (process.env.LOCKWREN_BACKUP_SIZES || '10000').split(',').map(Number).filter((size) => size > 0);

// Armed before the menu's item is clicked: the milliseconds from that click to the first toast
// (its text when it is not 加密备份已保存) land in window.__lockwrenBackup.
const ARM = `
  window.__lockwrenBackup = undefined;
  let start;
  document.addEventListener('click', (event) => {
    if (start === undefined && event.target.closest('.el-dropdown-menu__item')?.textContent.includes('导出加密备份')) start = performance.now();
  }, { capture: true });
  const observer = new MutationObserver(() => {
    const text = document.querySelector('.el-message__content')?.textContent ?? '';
    if (start === undefined || text === '') return;
    observer.disconnect();
    window.__lockwrenBackup = text.includes('加密备份已保存') ? performance.now() - start : { failed: text };
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });`;

async function backupOnce(session) {
  await session.execute(ARM);
  await menu(session, '导出加密备份');
  const ms = await waitFor(() => session.execute('return window.__lockwrenBackup'), 'the backup toast', 120_000, 20);
  if (typeof ms !== 'number') throw new Error(`backup: ${ms.failed}`);
  await dismissToasts(session);
  await sleep(300);
  return ms;
}

async function measure(display, size, binary) {
  const home = makeHome('lockwren-bench-');
  try {
    writeVault(home, size);
    const vaultBytes = fs.statSync(vaultPath(home)).size;
    // The save dialog answers at once with this folder, as in the journeys.
    const downloads = path.join(home, 'Downloads');
    fs.mkdirSync(downloads);
    const app = await launchApp({ display, home, binary, env: { LOCKWREN_DOWNLOAD_DIR: downloads } });
    try {
      await app.waitForPath('/unlock');
      await typeInto(app.session, 'input[placeholder="输入主密码"]', PASSWORD);
      await (await visible(app.session, '.unlock-button')).click();
      await app.waitForPath('/vault');
      await visible(app.session, '.password-card');
      await dismissToasts(app.session);
      const times = [];
      for (let run = 0; run < runs; run++) times.push(await backupOnce(app.session));
      return { size, vaultBytes, times };
    } finally {
      await app.quit();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const earlier = process.env.LOCKWREN_BENCH_EARLIER_BUILD;
const builds = earlier
  ? [{ name: 'earlier', binary: path.join(earlier, 'lockwren-e2e') }, { name: 'this', binary: E2E_BINARY }]
  : [{ name: '', binary: E2E_BINARY }];
console.log(`load average before: ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
const display = await startDisplay();
try {
  for (const size of sizes) {
    for (const build of builds) {
      const { vaultBytes, times } = await measure(display, size, build.binary);
      const spread = `${median(times).toFixed(0)} (${Math.min(...times).toFixed(0)}–${Math.max(...times).toFixed(0)})`;
      console.log(`${build.name.padEnd(8)}${size} + ${size} (vault file ${(vaultBytes / 2 ** 20).toFixed(1)} MiB): backup, click to toast, median (min–max) of ${runs}: ${spread} ms`);
    }
  }
} finally {
  display.stop();
}
