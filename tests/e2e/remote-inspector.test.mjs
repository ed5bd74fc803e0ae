// The program people run offers no remote inspector: whichever of WebKit's inspector variables
// it is started with, no process of it listens on a socket, the chosen port answers nothing, its
// helper processes never see the variable, and the log says once that it was removed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import { after, before, test } from 'node:test';

import { descendants, logPath, makeHome, sleep, spawnProgram, startDisplay, waitFor } from './harness.mjs';

let display;
before(async () => {
  display = await startDisplay();
});
after(() => display.stop());

const name = (pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();

// The inodes of the sockets that the processes hold open.
function socketInodes(pids) {
  const inodes = new Set();
  for (const pid of pids) {
    for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
      try {
        const match = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
        if (match) inodes.add(match[1]);
      } catch {
        // closed in the meantime
      }
    }
  }
  return inodes;
}

// Listening TCP sockets (state 0A) of the whole machine, as "address:port inode".
function listening() {
  return ['/proc/net/tcp', '/proc/net/tcp6'].flatMap((file) =>
    fs
      .readFileSync(file, 'utf8')
      .split('\n')
      .slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((fields) => fields[3] === '0A')
      .map((fields) => ({ local: fields[1], inode: fields[9] })),
  );
}

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Resolves with 'refused' or 'connected'.
function connect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve('connected');
    });
    socket.once('error', () => resolve('refused'));
  });
}

for (const variable of ['WEBKIT_INSPECTOR_SERVER', 'WEBKIT_INSPECTOR_HTTP_SERVER', 'WEBKIT_INSPECTOR_PIPE']) {
  test(`started with ${variable}, the program offers no inspector and says so once`, async () => {
    const home = makeHome();
    const port = await freePort();
    const value = variable === 'WEBKIT_INSPECTOR_PIPE' ? '1' : `127.0.0.1:${port}`;
    const program = spawnProgram({ display, home, env: { [variable]: value } });
    try {
      // The page has asked its first command: the web context, and any inspector, is up.
      await waitFor(() => fs.readFileSync(logPath(home), 'utf8').includes('vault_exists: '), 'the page', 30000);
      const helpers = await waitFor(() => {
        const found = descendants(program.child.pid);
        return found.some((pid) => name(pid).startsWith('WebKitWebProces')) &&
          found.some((pid) => name(pid).startsWith('WebKitNetworkPr'))
          ? found
          : null;
      }, 'the web and network processes');
      await sleep(500);

      const ours = socketInodes([program.child.pid, ...helpers]);
      assert.deepEqual(listening().filter((socket) => ours.has(socket.inode)), [], 'no socket of the program listens');
      assert.equal(await connect(port), 'refused');
      for (const pid of helpers) {
        const environment = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
        assert.ok(!environment.some((line) => line.startsWith(`${variable}=`)), `${name(pid)} got ${variable}`);
      }
      const warnings = fs
        .readFileSync(logPath(home), 'utf8')
        .split('\n')
        .filter((line) => line.includes('Remote inspector'));
      assert.equal(warnings.length, 1, warnings.join('\n'));
      assert.match(warnings[0], new RegExp(`^\\d\\d:\\d\\d:\\d\\d \\[WARN\\] Remote inspector refused: ${variable} removed from the environment$`));
    } finally {
      program.child.kill('SIGKILL');
      await program.exited;
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
}
