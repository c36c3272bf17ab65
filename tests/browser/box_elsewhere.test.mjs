// One open box at a time over one data folder, on the web station as on the native one: against
// the real program with a synchronised station (a weighed product and one of a fixed weight, each
// with a box label), a loopback A&D scale and a loopback ZPL printer. A box of the fixed-weight
// product is open; a press on the weighing screen records nothing and names that box, its product,
// its packs and the screen that keeps it. The page's way out closes that box, with its own packs
// and its own label, and the item is then packed into a box of its own product. A box whose
// product a synchronisation took out of the catalogue is named as such and closed the same way
// (without a label: nothing is left to draw it from).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query, useLoopbackDevices } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { importDocument, stationDocument } from './support/station_data.mjs';

const WEIGHED = 'Филе куриное 1';
const FIXED = 'Филе порционное 2';

/** Two products with pack and box labels; product 2 is weighed at a fixed 500 g. Boxes never fill. */
function lineDocument({ withFixed = true } = {}) {
  const document = stationDocument([]);
  const canvas = { width: 58, height: 40, widthCm: 5.8, heightCm: 4.0 };
  document.payload.labels = [
    { ...document.payload.labels[0], id: 1, structure: { canvas: { ...canvas, labelType: 'pack' }, elements: [{ id: 'n', type: 'text', x: 3, y: 3, w: 52, h: 7, text: 'PACK {{pack_number}}', fontSize: 4 }] } },
    { ...document.payload.labels[0], id: 2, name: 'Короб', structure: { canvas: { ...canvas, labelType: 'box' }, elements: [{ id: 'b', type: 'text', x: 3, y: 3, w: 52, h: 7, text: 'BOX {{box_number}} N{{pack_counter}} KG{{weight_netto}}', fontSize: 3 }] } },
  ];
  for (const product of document.payload.nomenclature) {
    product.close_box_counter = 0;
    product.templates_box_label = 2;
  }
  Object.assign(document.payload.nomenclature[1], { name: FIXED, is_fixed_weight: true, fixed_weight_grams: 500, min_weight_grams: 450, max_weight_grams: 560 });
  if (!withFixed) document.payload.nomenclature.pop();
  return document;
}

describe('another product\'s open box beside a web record', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let context;
  let page;

  const screen = () => page.locator('[data-testid="weighing-page"]');
  const question = () => page.locator('[data-testid="box-elsewhere-question"]');
  const openBoxes = () => query(station, "SELECT id, number, nomenclature_id FROM boxes WHERE status = 'Open' ORDER BY id");
  const packs = () => query(station, 'SELECT id, box_id, nomenclature_id FROM pack ORDER BY id');
  const boxLabels = () => printer.jobs.map((job) => job.toString('latin1')).filter((job) => job.includes('BOX '));

  /** A pack of the fixed-weight product recorded by another front end: its box stays open. */
  async function openFixedBox() {
    const recorded = await command(station, 'desktop_record_pack', {
      payload: { number: `F-${Date.now()}`, box_number: '900', nomenclature_id: 2, weight_netto: 0.5, weight_brutto: 0.51, barcode_value: 'F', screen: 'fixed_weight' },
    });
    assert.equal(recorded.success, true, JSON.stringify(recorded));
    return recorded;
  }

  /** The item on the pan, steady, and a press of the print button. */
  async function pressWith(kg) {
    scale.set(0);
    await screen().locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    scale.set(kg);
    await screen().locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor();
    await screen().locator('[data-testid="print"]:enabled').click();
  }

  /** The refusal is followed as its words say: the box closed here. */
  async function closeThere(boxNumber) {
    await question().getByRole('button', { name: `Закрыть короб №${boxNumber}` }).click();
    await question().waitFor({ state: 'detached' });
  }

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    await importDocument(station, lineDocument());
    await command(station, 'desktop_chosen_product', { payload: { screen: 'weighing', product: 1 } });
    await command(station, 'desktop_chosen_product', { payload: { screen: 'fixed_weight', product: 2 } });
    await useLoopbackDevices(station, { printer, scale, autoPrintOnStable: false });
    scale.set(0);
    ({ page, context } = await openPage(browser, station.pageUrl()));
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await screen().locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen().locator('[data-testid="product"]', { hasText: WEIGHED }).waitFor();
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  it('refuses the record naming the box and its screen, closes that box with its label, then packs the item', async () => {
    const fixed = await openFixedBox();
    const before = await packs();
    await pressWith(1.234);
    await question().getByText(`Короб №${fixed.boxNumber} (${FIXED}, упаковок: 1) открыт на экране «Фикс. вес». Пока он открыт, упаковки другого товара не записываются: ничего не записано.`).waitFor();
    await question().getByText('Закройте его здесь: короб закроется со своими упаковками и своей этикеткой.').waitFor();
    await screenshot(page, 'box-elsewhere-question');
    assert.deepEqual(await packs(), before, 'nothing was recorded');
    assert.deepEqual((await openBoxes()).map((box) => box.id), [fixed.boxId], 'no second box was opened');

    await closeThere(fixed.boxNumber);
    await waitUntil(() => boxLabels().length === 1, 'the label of the closed box');
    assert.match(boxLabels()[0], new RegExp(`BOX ${fixed.boxNumber} N1 KG0\\.500`));
    const [closed] = await query(station, `SELECT status, weight_netto FROM boxes WHERE id = ${fixed.boxId}`);
    assert.deepEqual(closed, { status: 'Closed', weight_netto: 0.5 });

    await screen().locator('[data-testid="print"]:enabled').click();
    await waitUntil(async () => (await packs()).length === before.length + 1, 'the item packed');
    const [pack] = (await packs()).slice(-1);
    assert.equal(pack.nomenclature_id, 1);
    const open = await openBoxes();
    assert.deepEqual(open.map((box) => [box.id, box.nomenclature_id]), [[pack.box_id, 1]], 'one open box, of the weighed product');
    await waitUntil(async () => {
      const [job] = await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
      return job?.state === 'accepted';
    }, 'the pack label printed');
    assert.equal(await question().count(), 0);
  });

  it('names a box whose product left the catalogue, and closes it all the same', async () => {
    // The weighed product's box is closed first: the fixed-weight box is the only one open.
    const [weighedBox] = await openBoxes();
    await command(station, 'desktop_close_box', { payload: { boxId: weighedBox.id, weightNetto: 0, weightBrutto: 0 } });
    const fixed = await openFixedBox();
    const labelsBefore = boxLabels().length;
    // A full synchronisation without the fixed-weight product.
    await importDocument(station, lineDocument({ withFixed: false }));
    assert.equal((await query(station, 'SELECT id FROM nomenclature WHERE id = 2')).length, 0);
    const before = await packs();

    await pressWith(0.987);
    await question().getByText(`Короб №${fixed.boxNumber} (товар №2, которого больше нет в каталоге, упаковок: 1) открыт на экране «Фикс. вес».`, { exact: false }).waitFor();
    assert.deepEqual(await packs(), before, 'nothing was recorded');

    await closeThere(fixed.boxNumber);
    await page.getByText(`Короб №${fixed.boxNumber} закрыт без этикетки: его товара больше нет в каталоге.`, { exact: false }).waitFor();
    const [closed] = await query(station, `SELECT status, weight_netto FROM boxes WHERE id = ${fixed.boxId}`);
    assert.deepEqual(closed, { status: 'Closed', weight_netto: 0.5 });
    assert.equal(boxLabels().length, labelsBefore, 'no label drawn from nothing');
    await page.getByRole('dialog').getByRole('button', { name: 'ПОНЯТНО' }).click();

    await screen().locator('[data-testid="print"]:enabled').click();
    await waitUntil(async () => (await packs()).length === before.length + 1, 'the item packed');
    const [pack] = (await packs()).slice(-1);
    assert.equal(pack.nomenclature_id, 1);
    assert.deepEqual((await openBoxes()).map((box) => box.nomenclature_id), [1]);
  });
});
