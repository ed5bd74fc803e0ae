// Reading a process's memory for secrets, as root through /proc/PID/mem: how often each needle
// stands in the anonymous or writable memory of a process of the program, as Latin-1 and as
// UTF-16LE (a JavaScript string is either).
import fs from 'node:fs';

import { descendants } from './harness.mjs';

const PAGE = 4096;

// The runs of pages of [start, end) that are in memory or swapped out, as [from, to) addresses:
// WebKit reserves tens of gigabytes that it never touches, and reading those would take minutes.
function presentRuns(pagemap, start, end) {
  const runs = [];
  const batch = 65536;
  const entries = Buffer.alloc(batch * 8);
  let runStart = -1;
  for (let page = start / PAGE; page < end / PAGE; page += batch) {
    const count = Math.min(batch, end / PAGE - page);
    const read = fs.readSync(pagemap, entries, 0, count * 8, page * 8) / 8;
    for (let i = 0; i < read; i += 1) {
      const flags = entries.readUInt32LE(i * 8 + 4);
      const present = (flags & 0xc0000000) !== 0; // bit 63 present, bit 62 swapped
      const address = (page + i) * PAGE;
      if (present && runStart < 0) runStart = address;
      if (!present && runStart >= 0) {
        runs.push([runStart, address]);
        runStart = -1;
      }
    }
  }
  if (runStart >= 0) runs.push([runStart, end]);
  return runs;
}

// How often each needle (Latin-1 and UTF-16 forms: a JavaScript string is either) stands in the
// process's anonymous or writable memory. Mapped files are the files themselves, not its data.
function countInMemory(pid, needles) {
  const forms = needles.map((needle) => [Buffer.from(needle, 'latin1'), Buffer.from(needle, 'utf16le')]);
  const counts = new Map(needles.map((needle) => [needle, 0]));
  const regions = fs
    .readFileSync(`/proc/${pid}/maps`, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => line.split(/\s+/))
    .filter(([, perms, , , inode, file]) => perms.startsWith('r') && (inode === '0' || perms[1] === 'w') && file !== '[vvar]' && file !== '[vsyscall]');
  const mem = fs.openSync(`/proc/${pid}/mem`, 'r');
  const pagemap = fs.openSync(`/proc/${pid}/pagemap`, 'r');
  const chunkSize = 16 * 1024 * 1024;
  const overlap = 256;
  const buffer = Buffer.alloc(chunkSize + overlap);
  try {
    for (const [range] of regions) {
      const [start, end] = range.split('-').map((hex) => parseInt(hex, 16));
      for (const [from, to] of presentRuns(pagemap, start, end)) {
        for (let at = from; at < to; at += chunkSize) {
          let read = 0;
          try {
            read = fs.readSync(mem, buffer, 0, Math.min(chunkSize + overlap, to - at), at);
          } catch {
            continue; // a page that cannot be read holds nothing
          }
          const seen = buffer.subarray(0, read);
          forms.forEach((pair, n) => {
            for (const form of pair) {
              // Only matches that start in this chunk: the overlap belongs to the next one.
              for (let found = seen.indexOf(form); found >= 0 && found < chunkSize; found = seen.indexOf(form, found + 1)) {
                counts.set(needles[n], counts.get(needles[n]) + 1);
              }
            }
          });
        }
      }
    }
  } finally {
    fs.closeSync(mem);
    fs.closeSync(pagemap);
  }
  return counts;
}

// What each process of the program holds: one finding per process and needle found.
export function scan(rootPid, needles, { descend = true } = {}) {
  const found = [];
  for (const pid of [rootPid, ...(descend ? descendants(rootPid) : [])]) {
    let name;
    let counts;
    try {
      name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      counts = countInMemory(pid, needles);
    } catch (error) {
      if (error.code === 'ENOENT' || error.code === 'ESRCH') continue; // it ended meanwhile
      throw error;
    }
    for (const [needle, count] of counts) {
      if (count > 0) found.push({ pid, name, needle, count });
    }
  }
  return found;
}
