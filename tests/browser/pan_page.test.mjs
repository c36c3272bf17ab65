// The page asks the station's pan, and records nothing beneath a dialog: against the real program
// with a synchronised station (two products, an operator with a PIN), a loopback A&D scale and a
// loopback ZPL printer. An item put on while the PIN keypad of the login is up is printed once
// the operator is in; an item put on while the marking date, the product list, the batch keypad,
// the delete dialog or a question is open is recorded only once it is answered, with what was
// chosen in it; a press on an item that has its pack asks first, naming it, before and after a
// restart, and a press on an item swapped without an empty pan, or while the station was down,
// records it at once, the page saying why it was not printed by itself; of two pages on one station
// the newer works and the other watches until it takes the work over, one pack per item and never
// two live packs with one number. The printer and the pack table are checked at every step.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, query, zplPrinter } from './support/backend.mjs';
import { decodeBarcodes, renderZpl } from './support/labels.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { importDocument, pinHash, stationDocument } from './support/station_data.mjs';

const OPERATOR = { uuid: 'op-pin', full_name: 'Борис Орлов', short_code: '12', pin_hash: pinHash('4721') };

/** The live packs, oldest first. */
const packs = (station) => query(station, "SELECT id, number, nomenclature_id, weight_brutto, batch, production_date FROM pack WHERE status != 'Deleted' ORDER BY id");

describe('the page asks the pan and records nothing beneath a dialog', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let context;
  let page;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    const document = stationDocument([OPERATOR]);
    // Boxes that never fill up by themselves: every label on the printer is a pack's or a box
    // closed by hand.
    for (const product of document.payload.nomenclature) product.close_box_counter = 1000;
    // A label the generators draw, whose barcode is the product's code: a label tells its product.
    document.payload.labels[0].structure = {
      canvas: { width: 58, height: 40, widthCm: 5.8, heightCm: 4.0, labelType: 'pack' },
      elements: [
        { id: 'name', type: 'text', x: 3, y: 3, w: 52, h: 7, text: '{{name}}', fontSize: 4 },
        { id: 'code', type: 'barcode', x: 4, y: 20, w: 50, h: 15, barcodeType: 'code128', value: '{{barcode}}' },
      ],
    };
    await importDocument(station, document);
    await chooseFirstProducts(station);
    await command(station, 'desktop_save_printer_config', {
      payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' },
    });
    await command(station, 'desktop_save_scale_config', {
      payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 },
    });
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  const screenOf = (target) => target.locator('[data-testid="weighing-page"]');
  const dialog = (target = page) => target.getByRole('dialog');

  /** Logs the operator in with the PIN; `meanwhile` runs while the keypad is up. */
  async function logIn(target, meanwhile = async () => {}) {
    await target.click(`[data-operator-uuid="${OPERATOR.uuid}"]`);
    await target.locator('[data-testid="keypad-display"]').waitFor();
    await meanwhile();
    for (const digit of '4721') await dialog(target).getByRole('button', { name: digit, exact: true }).click();
    await dialog(target).getByRole('button', { name: 'Войти' }).click();
  }

  /** The weighing screen of `target` once it follows the scale, logging in when the station asks. */
  async function ready(target, { login = true } = {}) {
    const screen = screenOf(target);
    const operators = target.locator('[data-operator-uuid]').first();
    if (login) {
      await Promise.race([screen.locator('[data-testid="scale-status"]').waitFor(), operators.waitFor()]);
      if ((await screen.count()) === 0) await logIn(target);
    }
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen.locator('[data-testid="product"]', { hasText: 'Филе куриное' }).waitFor();
    return screen;
  }

  /** The scale reads `kg` and every page given shows it. */
  async function weighs(kg, targets = [page]) {
    scale.set(kg);
    for (const target of targets) await screenOf(target).locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor({ timeout: 20_000 });
  }

  /** Many more settled readings pass, and still `count` packs and `labels` labels. */
  async function nothingMore(count, labels, what) {
    const polled = scale.polls;
    await waitUntil(() => scale.polls >= polled + 20, 'twenty more stable readings', 20_000);
    assert.equal((await packs(station)).length, count, `no pack recorded ${what}`);
    assert.equal(printer.jobs.length, labels, `no label printed ${what}`);
  }

  /** The next pack is recorded and labelled: answers it. */
  async function recorded(count, labels, what) {
    await waitUntil(async () => (await packs(station)).length === count, `pack ${count} ${what}`, 20_000);
    await printer.waitForJobs(labels - 1, 1, 20_000);
    return (await packs(station)).at(-1);
  }

  /** Closes the open box by hand (its label is one job more), so the product and date may change. */
  async function closeBox(screen, labels) {
    await screen.locator('[data-testid="close-box"]').click();
    await printer.waitForJobs(labels - 1, 1, 20_000);
    await screen.locator('[data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
  }

  it('records an item put on beneath each dialog only once it is answered, with what was chosen', async () => {
    ({ page, context } = await openPage(browser, station.pageUrl()));
    await page.locator('[data-operator-uuid]').first().waitFor();
    // The pan is seen empty, then an item is put on while the PIN keypad is up.
    await waitUntil(async () => (await command(station, 'desktop_get_scale_reading'))?.reading?.weight === 0, 'the empty scale', 20_000);
    await logIn(page, async () => {
      scale.set(0.512);
      await waitUntil(async () => (await command(station, 'desktop_get_scale_reading'))?.reading?.weight === 0.512, 'the item under the login', 20_000);
    });
    const screen = await ready(page, { login: false });
    let labels = 1;
    const first = await recorded(1, labels, 'after the login');
    assert.equal(first.weight_brutto, 0.512);
    labels += 1;
    await closeBox(screen, labels);

    // The marking date: the item waits and carries the date then chosen.
    await weighs(0);
    await screen.locator('[data-testid="marking-date"]').click();
    await dialog().waitFor();
    await weighs(0.623);
    await nothingMore(1, labels, 'beneath the date picker');
    const today = new Date();
    const day = today.getDate() === 1 ? 2 : 1;
    await dialog().getByRole('button', { name: String(day), exact: true }).click();
    await dialog().getByRole('button', { name: 'OK', exact: true }).click();
    labels += 1;
    const dated = await recorded(2, labels, 'after the date picker');
    assert.equal(new Date(dated.production_date).getDate(), day, 'the date chosen');
    assert.equal(dated.weight_brutto, 0.623);
    labels += 1;
    await closeBox(screen, labels);

    // The product list: the item is the product then picked.
    await weighs(0);
    await screen.locator('[data-testid="product"]').click();
    await dialog().waitFor();
    await weighs(0.734);
    await nothingMore(2, labels, 'beneath the product list');
    const picked = (await screen.locator('[data-testid="product"]').innerText()).includes('Филе куриное 1') ? 2 : 1;
    await dialog().getByRole('button', { name: new RegExp(`Филе куриное ${picked}`) }).click();
    labels += 1;
    const product = await recorded(3, labels, 'after the product list');
    assert.deepEqual([product.nomenclature_id, product.weight_brutto], [picked, 0.734], 'the product picked');
    const [picture] = await renderZpl([printer.jobs.at(-1).toString('utf8')], 'pan-picked-product');
    assert.deepEqual(await decodeBarcodes(picture), [{ format: 'Code128', text: String(460000 + picked) }], 'the label of the product picked');

    // The batch keypad, nothing typed yet: the item carries the batch then typed.
    await weighs(0);
    await screen.locator('[data-testid="batch"]').click();
    await dialog().waitFor();
    await weighs(0.845);
    await nothingMore(3, labels, 'beneath the batch keypad');
    for (const digit of '77') await dialog().getByRole('button', { name: digit, exact: true }).click();
    await dialog().getByRole('button', { name: 'OK', exact: true }).click();
    labels += 1;
    const batch = await recorded(4, labels, 'after the batch keypad');
    assert.deepEqual([batch.batch, batch.weight_brutto], ['77', 0.845], 'the batch typed');

    // The delete dialog: it lists the older packs only, and the item is recorded once it closed.
    await weighs(0);
    await screen.locator('[data-testid="delete-items"]').click();
    await dialog().waitFor();
    await weighs(0.956);
    await nothingMore(4, labels, 'beneath the delete dialog');
    await dialog().getByRole('button', { name: 'close' }).click();
    labels += 1;
    const kept = await recorded(5, labels, 'after the delete dialog');
    assert.equal(kept.weight_brutto, 0.956);

    // A press on the labelled item asks first, naming its pack; beneath the question a new item
    // put on after an empty pan waits, and is printed by itself once the question is left.
    await screen.locator('[data-testid="print"]').click();
    const question = page.locator('[data-testid="pan-pack-question"]');
    // The weight never parts from its unit, and the question says which item it probably is.
    await question
      .locator('[data-testid="pan-pack-text"]', { hasText: new RegExp(`^Весы не опустели после упаковки №${kept.number}( \\(\\d+,\\d{3}\u00a0кг, сейчас \\d+,\\d{3}\u00a0кг\\))?\\. Записать новую упаковку\\?\\s+Вероятно, это тот же товар\\.$`) })
      .waitFor();
    await screenshot(page, 'pan-pack-question');
    await weighs(0);
    await weighs(1.067);
    await nothingMore(5, labels, 'beneath the question');
    await question.locator('[data-testid="pan-pack-cancel"]').click();
    labels += 1;
    const asked = await recorded(6, labels, 'after the question');
    assert.equal(asked.weight_brutto, 1.067);
    await screen.locator('[data-testid="auto-print"]', { hasText: 'Напечатано' }).waitFor();
    await screen.locator('[data-testid="pan-note"]', { hasText: `после упаковки №${asked.number}:` }).waitFor();
  });

  it('asks before another pack of a labelled item after a restart, and before one of an item swapped without an empty pan', async () => {
    const [labelled] = (await packs(station)).slice(-1);
    const labels = printer.jobs.length;
    // The item drained 2 g while the station was down; the pan never read empty.
    const down = station.exited;
    const restarted = station.restart();
    await down;
    scale.set(1.069);
    await restarted;
    await page.goto(station.pageUrl());
    const screen = await ready(page);
    await weighs(1.069);
    // The pan kept the item's pack: nothing by itself, and the page says whose it is, and that
    // the load lay there at the start (the station saw nothing of the pan meanwhile).
    await screen.locator('[data-testid="pan-note"]', { hasText: `Груз лежал на весах при запуске: если это тот же товар, у него упаковка №${labelled.number}.` }).waitFor();
    await nothingMore(6, labels, 'after the restart');
    await screen.locator('[data-testid="print"]').click();
    const question = page.locator('[data-testid="pan-pack-question"]');
    await question.locator('[data-testid="pan-pack-text"]', { hasText: `Груз лежал на весах при запуске; последняя упаковка до остановки — №${labelled.number}` }).waitFor();
    assert.equal((await packs(station)).length, 6, 'nothing recorded by the press that asks');
    await question.locator('[data-testid="pan-pack-record"]').click();
    const another = await recorded(7, labels + 1, 'once the operator said to record another');
    assert.notEqual(another.number, labelled.number);

    // Swapped for a heavier item without the pan being empty: the load keeps its pack; the page
    // says more lies on the pan than was recorded, nothing is recorded by itself, and a press
    // asks before a new pack.
    await weighs(1.5);
    await screen.locator('[data-testid="pan-note"]', { hasText: `После упаковки №${another.number} на весах прибавилось: вероятно, это другой товар.` }).waitFor();
    await nothingMore(7, labels + 1, 'by itself for the swapped item');
    await screen.locator('[data-testid="print"]').click();
    await question.locator('[data-testid="pan-pack-text"]', { hasText: `после упаковки №${another.number} (1,069\u00a0кг, сейчас 1,500\u00a0кг)` }).waitFor();
    assert.equal((await packs(station)).length, 7, 'nothing recorded by the press that asks about the swapped item');
    await question.locator('[data-testid="pan-pack-record"]').click();
    const swapped = await recorded(8, labels + 2, 'once the operator said the swapped item is a new pack');
    assert.equal(swapped.weight_brutto, 1.5);

    // Swapped while the station was down: the pan never read empty, so the load found at the start
    // is still the one with its pack, and a press asks again.
    const stopped = station.exited;
    const restarting = station.restart();
    await stopped;
    scale.set(0.777);
    await restarting;
    await page.goto(station.pageUrl());
    await ready(page);
    await weighs(0.777);
    await screen.locator('[data-testid="pan-note"]', { hasText: `Груз лежал на весах при запуске: если это тот же товар, у него упаковка №${swapped.number}.` }).waitFor();
    await nothingMore(8, labels + 2, 'by itself for the load found at the start');
    await screen.locator('[data-testid="print"]').click();
    await question.locator('[data-testid="pan-pack-text"]', { hasText: `последняя упаковка до остановки — №${swapped.number}` }).waitFor();
    assert.equal((await packs(station)).length, 8, 'nothing recorded by the press that asks after the start');
    await question.locator('[data-testid="pan-pack-record"]').click();
    const found = await recorded(9, labels + 3, 'once the operator said the found load is a new pack');
    assert.equal(found.weight_brutto, 0.777);
  });

  it('makes one pack per item with two pages on one station, one working and one watching, never two live packs with one number', async () => {
    // The second page is another browser's: its own storage, the same station. The newer page
    // works; the first shows that another window works the station until it takes the work over.
    const { page: second, context: other } = await openPage(browser, station.pageUrl());
    await ready(second);
    const watching = (target) => target.locator('[data-testid="work-elsewhere"]').waitFor();
    await watching(page);
    let count = (await packs(station)).length;
    let labels = printer.jobs.length;
    const items = [
      [0.431, second],
      [0.542, second],
      [0.653, page],
    ];
    for (const [kg, working] of items) {
      if (working === page && (await screenOf(page).count()) === 0) {
        await page.click('[data-testid="take-work"]');
        await ready(page);
        await watching(second);
      }
      await weighs(0, [working]);
      await weighs(kg, [working]);
      count += 1;
      labels += 1;
      const pack = await recorded(count, labels, `of the item of ${kg} kg`);
      assert.equal(pack.weight_brutto, kg);
      await nothingMore(count, labels, `again for the item of ${kg} kg`);
    }
    const numbers = (await packs(station)).map((pack) => pack.number);
    assert.equal(new Set(numbers).size, numbers.length, `live pack numbers ${numbers.join(', ')}`);
    await other.close();
  });
});
