// A line at its own pace while the work changes hands: items come and go on the pan every 1.2 to
// 2 s (each a weight of its own, the pan read empty between them) while two pages take the work
// from each other every few seconds, beside two busy processors. Whatever a take-over cuts off,
// every item ends with one pack and one label at the printer, or is told on the station as lifted
// without a label; no item gets two packs, no pack two labels, and no pack without its label is
// left unlisted. The printer's bytes and the station's database are checked, not the screen.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, startStation } from './support/station.mjs';
import { busyProcessors } from './support/load.mjs';
import { randomOf } from './support/seeded_random.mjs';
import { endAll, prepareBoxLine } from './support/line_suite.mjs';

const ITEMS = 30;
const BOX_LIMIT = 4;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('a line whose work changes hands every few seconds', () => {
  let station;
  let browser;
  let packPrinter;
  let boxPrinter;
  let scale;
  const contexts = [];

  const overlayOf = (page) => page.locator('[data-testid="work-elsewhere"]');
  // A label names its pack or box by its number, which no longer number begins with.
  const labelsOf = (printer, text) => printer.jobs.filter((job) => new RegExp(`${text}(?![0-9])`).test(job.toString('latin1'))).length;

  async function open() {
    const { page, context } = await openPage(browser, station.pageUrl());
    contexts.push(context);
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await page.locator('[data-testid="weighing-page"] [data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    return page;
  }

  before(async () => {
    [station, browser, packPrinter, boxPrinter, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startLoopbackPrinter(), startTcpScale()]);
    await prepareBoxLine(station, BOX_LIMIT, { printer: packPrinter, boxPrinter, scale });
  });

  after(() => endAll({ contexts, browsers: [browser], station, peers: [packPrinter, boxPrinter, scale] }));

  it('packs and labels every item once, or tells it as lifted without a label, and lists every pack still owed', async () => {
    const pages = [await open()];
    pages.push(await open()); // the newer page works; the first watches
    const random = randomOf(20261228);
    const weights = [];
    const stop = await busyProcessors();
    // The take-overs run beside the line: every 3 to 6 s the watching page takes the work.
    let lineDone = false;
    let takeOvers = 0;
    const handing = (async () => {
      let watching = 0;
      while (!lineDone) {
        await sleep(random(3000, 6000));
        if (lineDone) break;
        const button = overlayOf(pages[watching]).getByRole('button', { name: 'Работать в этом окне' });
        // A button the page has not drawn yet (its cover comes with the hand-over's event) is
        // pressed at the next turn.
        if ((await button.count()) === 0) continue;
        await button.click().catch(() => {});
        takeOvers += 1;
        watching = 1 - watching;
      }
    })();
    try {
      let kg = 0.4;
      for (let item = 0; item < ITEMS; item += 1) {
        kg = Math.round((kg + 0.021) * 1000) / 1000;
        weights.push(kg);
        scale.set(kg);
        await sleep(random(900, 1600));
        scale.set(0);
        await sleep(random(300, 400));
      }
    } finally {
      lineDone = true;
      await handing;
      stop();
    }
    assert.ok(takeOvers >= 3, `the work changed hands during the line (${takeOvers} times)`);

    // The line has stopped: whatever was owed is printed by the working page or listed on it.
    const packsOf = () => query(station, "SELECT id, number, weight_brutto, box_id FROM pack WHERE status != 'Deleted' ORDER BY id");
    const owedKeys = async () => (await query(station, 'SELECT label_key FROM due_labels WHERE settled IS NULL')).map((row) => row.label_key);
    const unsettledJobs = async () =>
      (await query(station, "SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE state IN ('queued', 'rendering', 'sending')"))[0].n;
    await waitUntil(async () => (await unsettledJobs()) === 0, 'every label job ended', 60_000);
    const listed = async () => {
      const { labels: rows } = await command(station, 'desktop_get_unlabelled_packs');
      return new Set(rows.map((row) => row.label_key ?? (row.id !== undefined ? `record-pack:${row.id}` : null)));
    };
    // Every label still owed is one the working page lists; it prints the rest by itself.
    await waitUntil(
      async () => {
        const owed = await owedKeys();
        const shown = await listed();
        return owed.every((key) => shown.has(key));
      },
      'every owed label listed',
      60_000,
    );

    const packs = await packsOf();
    const owed = new Set(await owedKeys());
    const pan = await command(station, 'desktop_get_pan_load');
    const lifted = (pan?.liftedUnlabelled ?? []).map((lift) => Math.round(lift.kg * 1000));
    for (const weight of weights) {
      const grams = Math.round(weight * 1000);
      const itsPacks = packs.filter((pack) => Math.round(pack.weight_brutto * 1000) === grams);
      assert.ok(itsPacks.length <= 1, `item ${weight} kg: ${itsPacks.length} packs`);
      if (itsPacks.length === 0) {
        assert.ok(lifted.includes(grams), `item ${weight} kg: no pack and not told as lifted without a label`);
        continue;
      }
      const [pack] = itsPacks;
      const printed = labelsOf(packPrinter, `PACK ${pack.number}`);
      assert.ok(printed <= 1, `item ${weight} kg: pack ${pack.number} labelled ${printed} times`);
      if (printed === 0) assert.ok(owed.has(`record-pack:${pack.id}`), `item ${weight} kg: pack ${pack.number} has no label and is owed nowhere`);
    }
    // Every closed box has one label, or owes it.
    const boxes = await query(station, "SELECT id, number FROM boxes WHERE status = 'Closed'");
    for (const box of boxes) {
      const printed = labelsOf(boxPrinter, `BOX ${box.number}`);
      assert.ok(printed <= 1, `box ${box.number} labelled ${printed} times`);
      if (printed === 0) assert.ok(owed.has(`record-box:${box.id}`), `box ${box.number} has no label and is owed nowhere`);
    }
    assert.equal(packPrinter.jobs.filter((job) => job.toString('latin1').includes('BOX ')).length, 0, 'no box label at the pack printer');
  });
});
