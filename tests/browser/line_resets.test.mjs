// A line at its own pace while the working page keeps losing its connections: items come and go
// on the pan every 1.2 to 2 s (each a weight of its own, some still moving as they go on, some
// lifted by a hand or before they ever settled) while three pages are open on the station, each
// in a browser of its own: one works, the other two are covered and take the work over now and
// then. Every 2 to 6 s the kernel resets every connection the working page's browser holds to the
// station, many of the cuts while an item lies on the pan, beside two busy processors. Whatever a
// cut breaks off, every item that settled ends with one pack and one label at the printer or owed
// on the station's list, or is told on the station as lifted without a label; an item that never
// settled gets no pack; no item gets two packs, no pack two labels, and no pack is of anything
// but an item. The printer's bytes and the station's database are checked, not the screen.
//
// MORVENKAST_LINE_ITEMS sets how many items go by (40 by default, about two minutes), and
// MORVENKAST_LINE_SEED the walk through the pace, the cuts and the take-overs, so a failure can
// be run again: every message of a failure names it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query } from './support/backend.mjs';
import { cutConnections } from './support/connections.mjs';
import { busyProcessors } from './support/load.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchOwnBrowser, openPage, startStation } from './support/station.mjs';
import { randomOf } from './support/seeded_random.mjs';
import { endAll, prepareBoxLine } from './support/line_suite.mjs';

const ITEMS = Number(process.env.MORVENKAST_LINE_ITEMS || 40);
const SEED = Number(process.env.MORVENKAST_LINE_SEED || 20261231);
const PAGES = 3;
const BOX_LIMIT = 4;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const grams = (kg) => Math.round(kg * 1000);

// The kernel cuts a connection only for a process with CAP_NET_ADMIN; elsewhere this is skipped.
const cannotCut = process.getuid?.() === 0 ? false : 'cutting the page\'s connections (ss -K) needs root';

describe('a line whose working page loses its connections every few seconds', { skip: cannotCut }, () => {
  let station;
  let browsers = [];
  let packPrinter;
  let boxPrinter;
  let scale;

  const overlayOf = (page) => page.locator('[data-testid="work-elsewhere"]');
  // A label names its pack or box by its number, which no longer number begins with.
  const labelsOf = (printer, text) => printer.jobs.filter((job) => new RegExp(`${text}(?![0-9])`).test(job.toString('latin1'))).length;

  before(async () => {
    assert.ok(ITEMS > 0 && ITEMS <= 600, `MORVENKAST_LINE_ITEMS is 1 to 600 (${ITEMS}): each item weighs differently within the product's 5 kg`);
    let started;
    [station, packPrinter, boxPrinter, scale, ...started] = await Promise.all([
      startStation(),
      startLoopbackPrinter(),
      startLoopbackPrinter(),
      startTcpScale(),
      ...Array.from({ length: PAGES }, () => launchOwnBrowser()),
    ]);
    browsers = started;
    await prepareBoxLine(station, BOX_LIMIT, { printer: packPrinter, boxPrinter, scale });
  });

  after(() => endAll({ browsers, station, peers: [packPrinter, boxPrinter, scale] }));

  it('packs and labels every settled item once, or tells it as lifted without a label, and lists every pack still owed', async (t) => {
    const port = Number(new URL(station.baseUrl).port);
    const pages = [];
    const pageIds = [];
    for (const { browser } of browsers) {
      const { page } = await openPage(browser, station.pageUrl());
      await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
      await page.locator('[data-testid="weighing-page"] [data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
      pages.push(page);
      pageIds.push(await page.evaluate(() => sessionStorage.getItem('morvenkast.pageId')));
    }
    // The page opened last works; the others are covered.
    for (const page of pages.slice(0, -1)) await overlayOf(page).waitFor();
    /** The index of the page the station has work now, or -1. */
    const workingPage = async () => {
      for (const [i, id] of pageIds.entries()) if ((await command(station, 'desktop_work_page', { payload: { page: id } })).working) return i;
      return -1;
    };

    const started = Date.now();
    const at = () => ((Date.now() - started) / 1000).toFixed(1);
    const items = []; // { kg, kind, on, off }
    const cuts = []; // { at, page, onItem, connections }
    const takeOvers = []; // { at, page }
    const told = new Map(); // every notice of an item lifted without a label the station held: id -> grams
    const readTold = async () => {
      for (const row of await query(station, 'SELECT id, kg FROM pan_lifts')) told.set(row.id, grams(row.kg));
    };

    let lineDone = false;
    const stop = await busyProcessors();
    // The station keeps only the newest few notices nobody closed: each is read while it is kept.
    const watching = (async () => {
      while (!lineDone) {
        await readTold();
        await sleep(250);
      }
    })();
    const cutting = (async () => {
      const random = randomOf(SEED + 1);
      while (!lineDone) {
        await sleep(random(2000, 6000));
        if (lineDone) break;
        const page = await workingPage();
        if (page < 0) continue;
        const cut = { at: at(), page, onItem: scale.weight > 0 };
        cuts.push({ ...cut, connections: await cutConnections(port, browsers[page].pid) });
      }
    })();
    const handing = (async () => {
      const random = randomOf(SEED + 2);
      while (!lineDone) {
        await sleep(random(5000, 10000));
        if (lineDone) break;
        const working = await workingPage();
        const covered = pages.map((_, i) => i).filter((i) => i !== working);
        const page = covered[Math.floor(random(0, covered.length))];
        const button = overlayOf(pages[page]).getByRole('button', { name: 'Работать в этом окне' });
        // A button the page has not drawn yet (its cover comes with the hand-over's event) is
        // pressed at the next turn.
        if ((await button.count()) === 0) continue;
        await button.click({ timeout: 5000 }).then(
          () => takeOvers.push({ at: at(), page }),
          () => {},
        );
      }
    })();

    /** A load still moving: readings a few grams either side of `kg`, each marked unsettled. */
    const moving = async (kg, ms) => {
      const until = Date.now() + ms;
      for (let i = 0; Date.now() < until; i += 1) {
        scale.set(Math.round((kg + [0.004, -0.003, 0.006, -0.002][i % 4]) * 1000) / 1000, false);
        await sleep(40);
      }
    };
    try {
      const random = randomOf(SEED);
      const step = Math.min(0.021, 4.4 / ITEMS);
      let kg = 0.3;
      for (let i = 0; i < ITEMS; i += 1) {
        kg = Math.round((kg + step * random(0.7, 1)) * 1000) / 1000;
        const dwell = random(900, 1600);
        const settleAfter = random(150, 450);
        const draw = random(0, 1);
        // Most items settle and are lifted; some are lifted by a hand that first takes half
        // their weight, moving; some are lifted before they ever settled.
        const kind = draw < 0.12 ? 'never settled' : draw < 0.3 ? 'lifted by hand' : 'settled';
        const item = { kg, kind, on: at(), onMs: Date.now() };
        items.push(item);
        if (kind === 'never settled') {
          await moving(kg, dwell);
        } else {
          await moving(kg, settleAfter);
          scale.set(kg, true);
          await sleep(dwell - settleAfter);
          if (kind === 'lifted by hand') await moving(kg * 0.55, 120);
        }
        scale.set(0);
        item.off = at();
        item.offMs = Date.now();
        await sleep(random(300, 400));
      }
    } finally {
      lineDone = true;
      await Promise.all([watching, cutting, handing]);
      stop();
    }
    const cutAny = cuts.filter((cut) => cut.connections > 0);
    assert.ok(cutAny.length >= Math.min(3, ITEMS / 10), `the working page lost its connections during the line: ${JSON.stringify(cuts)}`);
    assert.ok(
      cutAny.some((cut) => cut.onItem),
      `some cuts came while an item lay on the pan: ${JSON.stringify(cuts)}`,
    );

    // The line has stopped: whatever was owed is printed by the working page or listed on it.
    const owedKeys = async () => (await query(station, 'SELECT label_key FROM due_labels WHERE settled IS NULL')).map((row) => row.label_key);
    const unsettledJobs = async () =>
      (await query(station, "SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE state IN ('queued', 'rendering', 'sending')"))[0].n;
    await waitUntil(async () => (await unsettledJobs()) === 0, 'every label job ended', 60_000);
    const listed = async () => {
      const { labels: rows } = await command(station, 'desktop_get_unlabelled_packs');
      return new Set(rows.map((row) => row.label_key ?? (row.id !== undefined ? `record-pack:${row.id}` : null)));
    };
    await waitUntil(
      async () => {
        const shown = await listed();
        return (await owedKeys()).every((key) => shown.has(key));
      },
      'every owed label listed',
      60_000,
    );
    await readTold();

    const packs = await query(station, "SELECT id, number, weight_brutto FROM pack WHERE status != 'Deleted' ORDER BY id");
    const owed = new Set(await owedKeys());
    const toldGrams = [...told.values()];
    const faults = [];
    /** What the line did around an item, to run a failure again and read it. */
    const around = (item) => {
      const near = (when) => Number(when) >= Number(item.on) - 6 && Number(when) <= Number(item.off) + 2;
      // What the station read of the pan: the empty pan between this item and the one before, and
      // this item settled.
      const before = items[items.indexOf(item) - 1];
      const read = (from, to, which) => scale.answers.filter((answer) => answer.at >= from && answer.at <= to && which(answer)).length;
      const emptyRead = before ? read(before.offMs, item.onMs, (answer) => answer.kg === 0) : 'no item before';
      const settledRead = read(item.onMs, item.offMs ?? Date.now(), (answer) => answer.stable && grams(answer.kg) === grams(item.kg));
      return (
        `${item.kind}, on at ${item.on} s, off at ${item.off} s; the scale answered ${emptyRead} empty readings before it and ${settledRead} of it settled; ` +
        `cuts ${JSON.stringify(cuts.filter((cut) => near(cut.at)))}; take-overs ${JSON.stringify(takeOvers.filter((turn) => near(turn.at)))}`
      );
    };
    let labelled = 0;
    for (const item of items) {
      const g = grams(item.kg);
      const itsPacks = packs.filter((pack) => grams(pack.weight_brutto) === g);
      const isTold = toldGrams.includes(g);
      const name = `item ${item.kg.toFixed(3)} kg (${around(item)})`;
      if (itsPacks.length > 1) faults.push(`${name}: ${itsPacks.length} packs ${JSON.stringify(itsPacks)}`);
      if (item.kind === 'never settled') {
        if (itsPacks.length > 0) faults.push(`${name}: never settled, yet packed ${JSON.stringify(itsPacks)}`);
        continue;
      }
      if (itsPacks.length === 0) {
        if (!isTold) faults.push(`${name}: no pack and not told as lifted without a label`);
        continue;
      }
      if (isTold) faults.push(`${name}: has pack ${itsPacks[0].number} and is told as lifted without a label`);
      for (const pack of itsPacks) {
        const printed = labelsOf(packPrinter, `PACK ${pack.number}`);
        labelled += printed;
        if (printed > 1) faults.push(`${name}: pack ${pack.number} labelled ${printed} times`);
        if (printed === 0 && !owed.has(`record-pack:${pack.id}`)) faults.push(`${name}: pack ${pack.number} has no label and is owed nowhere`);
      }
    }
    const ofItems = new Set(items.map((item) => grams(item.kg)));
    for (const pack of packs) if (!ofItems.has(grams(pack.weight_brutto))) faults.push(`pack ${pack.number} of ${pack.weight_brutto} kg is of no item`);
    const packLabels = packPrinter.jobs.filter((job) => job.toString('latin1').includes('PACK ')).length;
    if (packLabels !== labelled) faults.push(`${packLabels} pack labels at the printer, ${labelled} of the items' packs`);
    // Every closed box has one label, or owes it.
    const boxes = await query(station, "SELECT id, number FROM boxes WHERE status = 'Closed'");
    for (const box of boxes) {
      const printed = labelsOf(boxPrinter, `BOX ${box.number}`);
      if (printed > 1) faults.push(`box ${box.number} labelled ${printed} times`);
      if (printed === 0 && !owed.has(`record-box:${box.id}`)) faults.push(`box ${box.number} has no label and is owed nowhere`);
    }
    if (packPrinter.jobs.some((job) => job.toString('latin1').includes('BOX '))) faults.push('a box label at the pack printer');

    const settled = items.filter((item) => item.kind !== 'never settled');
    t.diagnostic(
      `seed ${SEED}: ${items.length} items (${settled.length} settled), ${packs.length} packs, ${labelled} pack labels at the printer, ` +
        `${packs.filter((pack) => owed.has(`record-pack:${pack.id}`)).length} owed, ${told.size} told as lifted without a label, ` +
        `${cutAny.length} cuts (${cutAny.filter((cut) => cut.onItem).length} on an item, ${cuts.length - cutAny.length} finding no connection), ` +
        `${takeOvers.length} take-overs, ${boxes.length} boxes closed`,
    );
    assert.deepEqual(faults, [], `seed ${SEED} (MORVENKAST_LINE_SEED), ${ITEMS} items`);
  });
});
