// The web station's first pack label after a start and after a reload of its page, pressed the
// moment ПЕЧАТЬ ЭТИКЕТКИ is usable, beside a later label of the same page: headless Chromium
// against the real morvenkast_webview, a loopback scale and a loopback printer per case (EPL,
// ZPL answering its status in 1 ms, ZPL answering in 1 s, ZPL that never answers). A label's
// time runs from the press to its first byte at the printer. Run after building the station:
//   scripts/build --target morvenkast_webview
//   cd tests/browser && MORVENKAST_BUILD_DIR=$PWD/../../build node ../../bench/web_page/first_label.mjs [runs]
// Goal: a first label within 2x a later one plus the printer's own answer (the 3 s status wait
// at a printer that never answers), and never two status questions before a first label.
import { createServer } from 'node:net';
import { command, prepareStation, query, zplPrinter } from '../../tests/browser/support/backend.mjs';
import { startTcpScale, waitUntil } from '../../tests/browser/support/peers.mjs';
import { launchBrowser, openPage, startStation } from '../../tests/browser/support/station.mjs';

const RUNS = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 3);
const STATUS_WAIT_MS = 3000;
const READY = '\x02030,0,0,0245,000,0,0,0,000,0,0,0\x03\r\n\x02000,0,0,0,0,2,4,0,00000000,1,000\x03\r\n\x021234,0\x03\r\n';
const CASES = [
  { name: 'EPL', protocol: 'epl', answerMs: null, own: 0 },
  { name: 'ZPL 1 ms', protocol: 'zpl', answerMs: 1, own: 1 },
  { name: 'ZPL 1 s', protocol: 'zpl', answerMs: 1000, own: 1000 },
  { name: 'ZPL silent', protocol: 'zpl', answerMs: null, own: STATUS_WAIT_MS },
];

/** A printer that notes when each connection began and what it was (a status question or a label). */
async function startPrinter(answerMs) {
  const events = [];
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    let kind = null;
    let asked = 0;
    let seen = '';
    socket.on('data', (chunk) => {
      seen += chunk.toString('latin1');
      if (kind === null) {
        kind = seen.startsWith('~HS') ? 'status' : 'label';
        events.push({ kind, at: Date.now() });
      }
      const queries = seen.split('~HS\r\n').length - 1;
      for (; asked < queries; asked += 1) {
        if (answerMs !== null) setTimeout(() => socket.writable && socket.write(READY, 'latin1'), answerMs);
      }
    });
    socket.on('error', () => {});
    socket.on('end', () => socket.end());
    socket.on('close', () => sockets.delete(socket));
  });
  const port = await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
  return {
    port,
    events,
    labels: () => events.filter((e) => e.kind === 'label'),
    close: () => new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      server.close(() => resolve());
    }),
  };
}

/** Presses ПЕЧАТЬ ЭТИКЕТКИ in the page the moment it is usable; the press's time. */
function pressWhenUsable(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const tick = () => {
          const button = document.querySelector('[data-testid="print"]');
          if (button && !button.disabled && /ПЕЧАТЬ ЭТИКЕТКИ/.test(button.textContent ?? '')) {
            const at = Date.now();
            button.click();
            resolve(at);
            return;
          }
          requestAnimationFrame(tick);
        };
        tick();
      }),
  );
}

const settledJobs = async (station) => (await query(station, "SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE state IN ('accepted', 'uncertain', 'failed')"))[0].n;

/**
 * One press: ms from the press to the label's first byte, and the status questions the printer
 * was asked before it since event `from` (the page's opening for a first label).
 */
async function press(ctx, page, from = ctx.printer.events.length) {
  const labelsBefore = ctx.printer.labels().length;
  const jobsBefore = await settledJobs(ctx.station);
  const pressed = await pressWhenUsable(page);
  await waitUntil(() => ctx.printer.labels().length > labelsBefore, 'the label at the printer', 30_000);
  const label = ctx.printer.labels()[labelsBefore];
  const questions = ctx.printer.events.slice(from).filter((e) => e.kind === 'status' && e.at <= label.at).length;
  await waitUntil(async () => (await settledJobs(ctx.station)) > jobsBefore, 'the label job settled', 30_000);
  return { ms: label.at - pressed, questions };
}

/** A new load on the scale (emptied first), shown on the page. */
async function newLoad(ctx, page, kg) {
  ctx.scale.set(0);
  await page.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
  ctx.scale.set(kg);
  await page.locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor();
}

async function runCase(browser, c) {
  const [station, printer, scale] = await Promise.all([startStation(), startPrinter(c.answerMs), startTcpScale()]);
  const ctx = { station, printer, scale };
  try {
    await prepareStation(station, printer, scale);
    const settings = await command(station, 'desktop_get_printer_config');
    settings.packPrinter = { ...zplPrinter('pack', 'Pack printer', printer.port), protocol: c.protocol };
    settings.autoPrintOnStable = false;
    await command(station, 'desktop_save_printer_config', { payload: settings });
    scale.set(0.5);
    const opened = printer.events.length;
    const { page, context } = await openPage(browser, station.pageUrl());
    try {
      const start = await press(ctx, page, opened);
      await newLoad(ctx, page, 0.6);
      const later = await press(ctx, page);
      await newLoad(ctx, page, 0.7);
      const reloaded = printer.events.length;
      await page.reload();
      const reload = await press(ctx, page, reloaded);
      await newLoad(ctx, page, 0.8);
      const laterReload = await press(ctx, page);
      return { start, reload, later: [later, laterReload] };
    } finally {
      await context.close();
    }
  } finally {
    await Promise.all([station.stop(), printer.close(), scale.close()]);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const span = (values) => `${Math.min(...values)}-${Math.max(...values)} (median ${median(values)})`;

const browser = await launchBrowser();
let missed = 0;
try {
  for (const c of CASES) {
    const runs = [];
    for (let run = 0; run < RUNS; run += 1) runs.push(await runCase(browser, c));
    const later = runs.flatMap((r) => r.later.map((l) => l.ms));
    const bound = 2 * median(later) + c.own;
    for (const [what, firsts] of [
      ['start', runs.map((r) => r.start)],
      ['reload', runs.map((r) => r.reload)],
    ]) {
      const ms = firsts.map((f) => f.ms);
      const questions = Math.max(...firsts.map((f) => f.questions));
      const over = ms.filter((m) => m > bound).length + (questions > 1 ? 1 : 0);
      missed += over;
      console.log(
        `${c.name.padEnd(10)} first after ${what.padEnd(6)} ${span(ms)} ms  later ${span(later)} ms  goal <= ${bound} ms  status questions before it <= ${questions}${over ? '  MISSED' : ''}`,
      );
    }
  }
} finally {
  await browser.close();
}
console.log(missed === 0 ? 'every first label within its goal' : `${missed} first label(s) over the goal`);
