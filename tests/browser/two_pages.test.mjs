// Two pages on one station show one station, and one of them works it: against the real program
// with a synchronised station (two products, boxes of three), a loopback A&D scale and a loopback
// ZPL printer, with two pages open. The newest page works; the other watches behind "Станция
// работает в другом окне", its requests refused, and once it takes the work over it shows what the
// station holds (the open box, the product and batch chosen on the other page, the newest label
// line, the packs whose label did not print) and works while the first page watches. Items put on
// across box limits close boxes of exactly three packs with their weight, and each box label says
// so; packs are recorded with the product and batch the station keeps; after a delete no page
// names or repeats the deleted pack's label; a label that did not print is told on the working
// page and on the page that takes over, and its pack is listed on both; and beside processes that
// keep the processors busy, a double tap on Повтор or on Закрыть короб makes one copy and one
// close, every time.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, query, zplPrinter } from './support/backend.mjs';
import { holdPort, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { boxLineDocument, importDocument } from './support/station_data.mjs';
import { busyProcessors } from './support/load.mjs';

const BOX_LIMIT = 3;
const WORKED_ELSEWHERE = 'Станция работает в другом окне';

describe('two pages on one station', () => {
  let station;
  let browser;
  let printer;
  let scale;
  const pages = [];
  // The index in `pages` of the page that works the station; the other one watches.
  let working = 1;
  const worker = () => pages[working];
  const watcher = () => pages[1 - working];

  const screenOf = (page) => page.locator('[data-testid="weighing-page"]');
  const overlayOf = (page) => page.locator('[data-testid="work-elsewhere"]');
  const livePacks = () => query(station, "SELECT COUNT(*) AS n FROM pack WHERE status != 'Deleted'").then(([{ n }]) => n);
  const allPacks = () => query(station, 'SELECT COUNT(*) AS n FROM pack').then(([{ n }]) => n);
  const boxLabels = () => printer.jobs.map((job) => job.toString('latin1')).filter((job) => job.includes('BOX '));

  /** The page works: its weighing screen follows the scale and nothing covers it. */
  async function works(page) {
    await screenOf(page).locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await overlayOf(page).waitFor({ state: 'detached' });
  }

  /** The page watches: only the overlay is shown, nothing of the station to press beneath it. */
  async function watches(page) {
    await overlayOf(page).filter({ hasText: WORKED_ELSEWHERE }).waitFor();
    assert.equal(await screenOf(page).count(), 0, 'a watching page shows no weighing screen');
  }

  /** The watching page takes the work over: it works from now on, and the other page watches. */
  async function takeOver() {
    const [taking, giving] = [watcher(), worker()];
    await overlayOf(taking).getByRole('button', { name: 'Работать в этом окне' }).click();
    await works(taking);
    await watches(giving);
    working = pages.indexOf(taking);
    return taking;
  }

  /** One item on the pan, lifted first: answers its pack once the station recorded it and its label settled. */
  async function putItem(kg) {
    const before = await allPacks();
    scale.set(0);
    await screenOf(worker()).locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    scale.set(kg);
    await waitUntil(async () => (await allPacks()) === before + 1, 'the pack record');
    const [pack] = await query(station, 'SELECT id, number, nomenclature_id, box_id FROM pack ORDER BY id DESC LIMIT 1');
    await waitUntil(async () => {
      const [job] = await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
      return job && job.state !== 'queued' && job.state !== 'sending';
    }, `the label of pack ${pack.number} settled`);
    return pack;
  }

  async function closeAlerts() {
    for (const page of pages) {
      const alert = page.locator('[data-testid="station-alert"]');
      if ((await alert.count()) === 0) continue;
      await page.getByRole('dialog').filter({ has: alert }).getByRole('button').first().click();
      await alert.waitFor({ state: 'detached' });
    }
  }

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    await importDocument(station, boxLineDocument(BOX_LIMIT));
    await chooseFirstProducts(station);
    await command(station, 'desktop_save_printer_config', {
      payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' },
    });
    await command(station, 'desktop_save_scale_config', {
      payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 },
    });
    scale.set(0);
    for (let i = 0; i < 2; i += 1) {
      const { page } = await openPage(browser, station.pageUrl());
      await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
      await works(page);
      await screenOf(page).locator('[data-testid="product"]', { hasText: 'Филе куриное 1' }).waitFor();
      pages.push(page);
    }
    // The newer page works; the older one watches.
    await watches(pages[0]);
  });

  after(async () => {
    for (const page of pages) await page.context().close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  it('closes every box with its limit of packs and their weight, and the page that takes over shows the open box', async () => {
    const items = 2 * BOX_LIMIT + 1;
    let last;
    for (let i = 0; i < items; i += 1) last = await putItem(0.5 + i * 0.037);
    await closeAlerts();
    const boxes = await query(
      station,
      "SELECT b.id, b.number, b.status, printf('%.3f', b.weight_netto) AS net, (SELECT COUNT(*) FROM pack p WHERE p.box_id = b.id AND p.status != 'Deleted') AS packs, (SELECT printf('%.3f', SUM(weight_netto)) FROM pack p WHERE p.box_id = b.id AND p.status != 'Deleted') AS sum FROM boxes b ORDER BY b.id",
    );
    const closed = boxes.filter((box) => box.status === 'Closed');
    assert.equal(closed.length, 2, JSON.stringify(boxes));
    for (const box of closed) {
      assert.equal(box.packs, BOX_LIMIT, `box ${box.number} holds its limit: ${JSON.stringify(boxes)}`);
      assert.equal(box.net, box.sum, `box ${box.number} weighs its packs`);
    }
    assert.deepEqual(
      boxes.filter((box) => box.status === 'Open').map((box) => box.packs),
      [1],
    );
    // One label per closed box, each with the count and weight the station closed it with.
    await waitUntil(() => boxLabels().length >= closed.length, 'the box labels');
    const labels = boxLabels();
    assert.equal(labels.length, closed.length, labels.join('\n'));
    for (const box of closed) assert.equal(labels.filter((label) => label.includes(`BOX ${box.number} N${BOX_LIMIT} KG${box.sum}`)).length, 1, `the label of box ${box.number}: ${labels.join('\n')}`);
    // The working page shows the station's open box; the watching page only that another window
    // works, and once it takes the work over it shows the same open box and the newest label.
    await screenOf(worker()).locator('[data-testid="units-in-box"]', { hasText: `1 / ${BOX_LIMIT}` }).waitFor();
    await watches(watcher());
    await screenshot(watcher(), 'two-pages-watching');
    const taken = await takeOver();
    await screenOf(taken).locator('[data-testid="units-in-box"]', { hasText: `1 / ${BOX_LIMIT}` }).waitFor();
    await screenOf(taken).locator('[data-testid="last-printed"]', { hasText: `№${last.number} ` }).waitFor();
  });

  it('refuses what the watching page asks, and shows the product and batch chosen on one page on the page that takes over, recording the packs as them', async () => {
    const a = worker();
    // The watching page's own request is refused by the station and records nothing.
    const before = await allPacks();
    const refused = await watcher().evaluate(
      (payload) => window.desktopBridge.invoke('record-pack', payload).then(() => 'recorded', (error) => error.message),
      { number: 'WATCHER-1', box_number: '1', nomenclature_id: 1, weight_netto: 0.45, weight_brutto: 0.5, barcode_value: 'BC-WATCHER-1', request_key: 'watcher-1' },
    );
    assert.equal(refused, WORKED_ELSEWHERE);
    assert.equal(await allPacks(), before, 'the watching page recorded nothing');

    // The open box of product 1 is closed first: a product is changed with an empty box.
    await closeAlerts();
    await screenOf(a).locator('[data-testid="close-box"]').click();
    await screenOf(a).locator('[data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
    await closeAlerts();
    await screenOf(a).locator('[data-testid="product"]').click();
    await a.getByRole('button', { name: /Филе куриное 2/ }).click();
    await screenOf(a).locator('[data-testid="product"]', { hasText: 'Филе куриное 2' }).waitFor({ timeout: 5_000 });
    // A batch typed on one page is the station's: the page that takes over shows it, and the
    // packs it records carry it.
    scale.set(0);
    await screenOf(a).locator('[data-testid="batch"]').click();
    for (const digit of '77') await a.getByRole('dialog').getByRole('button', { name: digit, exact: true }).click();
    await a.getByRole('dialog').getByRole('button', { name: 'OK', exact: true }).click();
    await screenOf(a).locator('[data-testid="batch"]', { hasText: '77' }).waitFor({ timeout: 5_000 });
    const b = await takeOver();
    await screenOf(b).locator('[data-testid="product"]', { hasText: 'Филе куриное 2' }).waitFor({ timeout: 5_000 });
    await screenOf(b).locator('[data-testid="batch"]', { hasText: '77' }).waitFor({ timeout: 5_000 });
    await screenOf(b).locator('[data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
    const pack = await putItem(0.81);
    assert.equal(pack.nomenclature_id, 2, 'recorded as the product the station keeps');
    const [{ batch }] = await query(station, `SELECT batch FROM pack WHERE id = ${pack.id}`);
    assert.equal(batch, '77', 'recorded with the batch the station keeps');
    await screenOf(b).locator('[data-testid="product"]', { hasText: 'Филе куриное 2' }).waitFor();
  });

  it("names and repeats no deleted pack's label, on either page", async () => {
    const pack = await putItem(0.9);
    await closeAlerts();
    await screenOf(worker()).locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
    // Deleted from the station (another window): the line follows at once.
    await command(station, 'desktop_delete_pack', { payload: pack.id });
    await screenOf(worker()).locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor({ state: 'detached', timeout: 5_000 });
    const from = printer.jobs.length;
    const repeatRefused = async (page) => {
      await screenOf(page).locator('[data-testid="reprint"]').click();
      await page.locator('[data-testid="station-alert"]').waitFor();
      await closeAlerts();
    };
    await repeatRefused(worker());
    // The page that takes over neither repeats nor names it.
    const taken = await takeOver();
    await repeatRefused(taken);
    assert.equal(await screenOf(taken).locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).count(), 0, 'the deleted pack is named');
    const repeats = await query(station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pack.id}:%'`);
    assert.equal(repeats[0].n, 0, 'the deleted pack was repeated');
    assert.equal(printer.jobs.length, from, 'nothing went to the printer');
  });

  it('tells a label that did not print on the working page and on the page that takes over, and lists its pack on both', async () => {
    const refusing = await holdPort();
    try {
      const settings = await command(station, 'desktop_get_printer_config');
      await command(station, 'desktop_save_printer_config', { payload: { ...settings, packPrinter: zplPrinter('pack', 'Pack printer', refusing.port) } });
      const pack = await putItem(0.95);
      const told = worker();
      await told.locator('[data-testid="station-alert"]', { hasText: `Упаковка №${pack.number} записана, но этикетка не напечатана` }).waitFor({ timeout: 10_000 });
      await told.locator('[data-testid="unlabelled-pack"]', { hasText: `№${pack.number} ` }).waitFor({ timeout: 10_000 });
      await screenshot(told, 'two-pages-failed-label');
      await closeAlerts();
      // The page that takes over is told too (the station still holds the failed label), and
      // lists the pack.
      const taken = await takeOver();
      await taken.locator('[data-testid="station-alert"]', { hasText: `Упаковка №${pack.number} записана, но этикетка не напечатана` }).waitFor({ timeout: 10_000 });
      await taken.locator('[data-testid="unlabelled-pack"]', { hasText: `№${pack.number} ` }).waitFor({ timeout: 10_000 });
      await closeAlerts();
      await command(station, 'desktop_save_printer_config', { payload: settings });
      await command(station, 'desktop_dismiss_unlabelled_pack', { payload: pack.id });
    } finally {
      await refusing.release();
    }
  });

  it('makes one copy of a double-tapped Повтор and one close of a double-tapped Закрыть короб beside busy processors, every time', async () => {
    const page = worker();
    const screen = screenOf(page);
    await closeAlerts();
    // Each round starts on an empty box: its one pack never fills it.
    if (await screen.locator('[data-testid="close-box"]').isEnabled()) {
      await screen.locator('[data-testid="close-box"]').click();
      await screen.locator('[data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
      await screen.locator('[data-testid="reprint"]:enabled').waitFor();
      await closeAlerts();
    }
    const stop = await busyProcessors();
    try {
      for (let round = 0; round < 5; round += 1) {
        const pack = await putItem(0.6 + round / 100);
        await closeAlerts();
        await screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
        // The pack's own label, then the copies of Повтор: each job names its pack.
        const copies = () => printer.jobs.filter((job) => job.toString('latin1').includes(`PACK ${pack.number}`)).length;
        await waitUntil(() => copies() === 1, `round ${round}: the pack's label at the printer`);
        await screen.locator('[data-testid="reprint"]').dblclick();
        await screen.locator('[data-testid="reprint"]:enabled').waitFor();
        await waitUntil(() => copies() > 1, `round ${round}: the repeat at the printer`);
        const [{ n }] = await query(station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pack.id}:%'`);
        assert.equal(n, 1, `round ${round}: one repeat job for the double tap`);
        assert.equal(copies(), 2, `round ${round}: one copy for the double tap`);

        const [{ closed }] = await query(station, "SELECT COUNT(*) AS closed FROM boxes WHERE status = 'Closed'");
        const labels = boxLabels().length;
        await screen.locator('[data-testid="close-box"]').dblclick();
        await screen.locator('[data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
        await screen.locator('[data-testid="reprint"]:enabled').waitFor();
        await waitUntil(() => boxLabels().length > labels, `round ${round}: the box label`);
        const [{ closed: after }] = await query(station, "SELECT COUNT(*) AS closed FROM boxes WHERE status = 'Closed'");
        assert.equal(after, closed + 1, `round ${round}: one box closed`);
        assert.equal(boxLabels().length, labels + 1, `round ${round}: one box label`);
        await closeAlerts();
      }
    } finally {
      stop();
    }
    assert.ok((await livePacks()) > 0);
    await watches(watcher());
  });
});
