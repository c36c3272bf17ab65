// Processors kept busy beside a test, as a small or loaded machine has them.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';

/** The processors this process may run on (a CPU set or `taskset` narrows them). */
function allowedProcessors() {
  const listed = readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(\S+)$/m);
  const cpus = new Set();
  for (const range of (listed?.[1] ?? '').split(',')) {
    const [low, high = low] = range.split('-').map(Number);
    for (let cpu = low; cpu <= high; cpu += 1) cpus.add(cpu);
  }
  return cpus;
}

/** processor -> [idle ticks, all ticks] of each of `cpus`. */
function ticks(cpus) {
  const out = new Map();
  for (const line of readFileSync('/proc/stat', 'utf8').split('\n')) {
    const found = line.match(/^cpu(\d+)\s+(.*)$/);
    if (!found || !cpus.has(Number(found[1]))) continue;
    // user nice system idle iowait irq softirq steal; the guests' time is in user's already.
    const fields = found[2].split(/\s+/).slice(0, 8).map(Number);
    out.set(found[1], [fields[3] + fields[4], fields.reduce((sum, value) => sum + value, 0)]);
  }
  return out;
}

/** How many of this process's processors idled over the last half second, in fractions. */
async function idleProcessors() {
  const cpus = allowedProcessors();
  const before = ticks(cpus);
  await new Promise((resolve) => setTimeout(resolve, 500));
  let idle = 0;
  for (const [cpu, [idleAfter, allAfter]] of ticks(cpus)) {
    const [idleBefore, allBefore] = before.get(cpu) ?? [idleAfter, allAfter];
    if (allAfter > allBefore) idle += (idleAfter - idleBefore) / (allAfter - allBefore);
  }
  return idle;
}

/**
 * Keeps two processors busy beside the test until the returned function is called: a loop for
 * each of at most two that idle now. Where the machine's other work keeps them busy already (a
 * two-processor CI running its other suites beside this one), no loop is added: the station is
 * beside busy processors either way, and a loop would only take their time from that work.
 */
export async function busyProcessors() {
  const count = Math.min(2, Math.round(await idleProcessors()));
  const loops = Array.from({ length: count }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  return () => loops.forEach((loop) => loop.kill('SIGKILL'));
}
