// A lost connection as a page meets it: the kernel resets every TCP connection that one browser's
// processes hold to the station (ss -K, which needs CAP_NET_ADMIN), as a dropped link does. The
// page's event stream, its idle connections and any call on its way break at once, and the
// browser reconnects the stream by itself as it would after a real loss. Only the browser's own
// connections are cut: the station, the other browsers and this test process keep theirs.
// Nothing here blocks this process meanwhile: the tests' scales and printers answer from it, and
// on a busy machine the listing and the cuts take a second or more, which a scale left unanswered
// as long would turn into an item the station never read.
import { execFile } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** `root` and every process below it. */
async function processTree(root) {
  const children = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = await readFile(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // "pid (name) state ppid …": the name may hold blanks and brackets.
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const tree = new Set([root]);
  for (const pid of tree) for (const child of children.get(pid) ?? []) tree.add(child);
  return tree;
}

/** The local ports of the connections to 127.0.0.1:`port` that processes of `pids` hold. */
async function heldPorts(port, pids) {
  const { stdout: listing } = await run('ss', ['-tnpH', 'state', 'established', 'dst', `127.0.0.1:${port}`], { encoding: 'utf8' });
  const ports = [];
  for (const line of listing.split('\n')) {
    const local = /127\.0\.0\.1:(\d+)\s+127\.0\.0\.1:\d+/.exec(line);
    if (!local) continue;
    const owners = [...line.matchAll(/pid=(\d+)/g)].map((match) => Number(match[1]));
    if (owners.some((pid) => pids.has(pid))) ports.push(Number(local[1]));
  }
  return ports;
}

/**
 * Resets every connection the browser of process `browserPid` holds to the station listening on
 * `port`; answers how many it cut (none would mean the page held none: the test is wrong).
 */
export async function cutConnections(port, browserPid) {
  const tree = await processTree(browserPid);
  const ports = await heldPorts(port, tree);
  for (const local of ports) {
    try {
      await run('ss', ['-K', 'dst', '127.0.0.1', 'dport', '=', `:${port}`, 'sport', '=', `:${local}`]);
    } catch (error) {
      throw new Error(`cutting a connection (ss -K) needs CAP_NET_ADMIN and a kernel with INET_DIAG_DESTROY: ${error.message}`);
    }
  }
  // ss says nothing when the kernel would not cut: a connection still there is one it refused.
  const left = (await heldPorts(port, tree)).filter((local) => ports.includes(local));
  if (left.length > 0) throw new Error(`the kernel did not cut the connections from ports ${left.join(', ')} (ss -K needs CAP_NET_ADMIN)`);
  return ports.length;
}
