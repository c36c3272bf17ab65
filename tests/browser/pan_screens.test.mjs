// The page takes the station pan's answer whenever a station screen is shown again: against the
// real program with a synchronised station (two products in a 15 g tray and one of a fixed
// weight, an operator with a PIN), a loopback A&D scale and a loopback ZPL printer that answers
// its status. An item put on while each other screen is shown, or while no page is open, is
// printed once when the weighing screen (or the fixed-weight screen) is back; beside a paused
// printer the item waits and the page says why, and once the printer is ready again the chip says
// so within the native station's printer poll and the item is printed once; an empty tray set
// down is no pack, and the product laid into it prints by itself once, at its own net; the
// answers that record or print again are drawn readable; a scale gone shows no weight.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil, ZPL_PAUSED_STATUS, ZPL_READY_STATUS } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { importDocument, panStationDocument, pinHash } from './support/station_data.mjs';

const OPERATOR = { uuid: 'op-pan', full_name: 'Вера Лаптева', short_code: '31', pin_hash: pinHash('5830') };
const TRAY_KG = 0.015;
/** How often the native station asks a printer that is not ready (its printer chip's poll). */
const NATIVE_PRINTER_POLL_MS = 5_000;

const packs = (station) => query(station, "SELECT id, number, weight_brutto, weight_netto FROM pack WHERE status != 'Deleted' ORDER BY id");

describe('the weighing screen takes the pan when it is shown again', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let context;
  let page;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startArmedPrinter(), startTcpScale()]);
    // Paused from the start: the page's first question of the printer finds it so.
    printer.answerStatus(ZPL_PAUSED_STATUS);
    await importDocument(station, panStationDocument([OPERATOR], TRAY_KG));
    await command(station, 'desktop_chosen_product', { payload: { screen: 'weighing', product: 1 } });
    await command(station, 'desktop_chosen_product', { payload: { screen: 'fixed_weight', product: 3 } });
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

  const screen = () => page.locator('[data-testid="weighing-page"]');
  const labels = () => printer.connections.filter((c) => /\^XA[\s\S]*\^XZ/.test(c.bytes.toString('latin1'))).length;

  /** The weighing screen once it follows the scale, logging the operator in when the station asks. */
  async function ready() {
    const operators = page.locator(`[data-operator-uuid="${OPERATOR.uuid}"]`);
    await Promise.race([screen().locator('[data-testid="scale-status"]').waitFor(), operators.waitFor()]);
    if ((await screen().count()) === 0 || (await operators.count()) > 0) {
      await operators.click();
      const keypad = page.getByRole('dialog');
      for (const digit of '5830') await keypad.getByRole('button', { name: digit, exact: true }).click();
      await keypad.getByRole('button', { name: 'Войти' }).click();
    }
    await screen().locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen().locator('[data-testid="product"]', { hasText: 'Филе куриное' }).waitFor();
  }

  /** The scale reads `kg` and the weighing screen shows it. */
  async function weighs(kg) {
    scale.set(kg);
    await screen().locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor({ timeout: 20_000 });
  }

  /** The pan is empty, and the station's pan has watched it so (it must read empty for a while). */
  async function emptied() {
    await weighs(0);
    await stationReads(0);
    await waitUntil(async () => (await command(station, 'desktop_get_pan_load'))?.loaded === false, 'the pan watched empty');
  }

  /** The scale reads `kg`, settled, as the station itself tells it (whatever screen is shown). */
  async function stationReads(kg) {
    scale.set(kg);
    await waitUntil(async () => {
      const now = await command(station, 'desktop_get_scale_reading');
      return now?.reading?.weight === kg && now.reading.stable === true;
    }, `the station reading ${kg} kg`);
  }

  /** Many more settled readings pass, and still `count` packs and `printed` labels. */
  async function nothingMore(count, printed, what) {
    const polled = scale.polls;
    await waitUntil(() => scale.polls >= polled + 20, 'twenty more stable readings', 20_000);
    assert.equal((await packs(station)).length, count, `no pack recorded ${what}`);
    assert.equal(labels(), printed, `no label printed ${what}`);
  }

  /** Pack `count` and label `printed` came: answers the pack. */
  async function recorded(count, printed, what) {
    await waitUntil(async () => (await packs(station)).length === count, `pack ${count} ${what}`, 20_000);
    await waitUntil(() => labels() >= printed, `label ${printed} ${what}`, 20_000);
    return (await packs(station)).at(-1);
  }

  it('keeps an item waiting beside a paused printer, says why, and prints it once when the printer is ready', async () => {
    ({ page, context } = await openPage(browser, station.pageUrl()));
    await ready();
    const chip = screen().locator('[data-testid="printer-status"]');
    await chip.filter({ hasText: 'Принтер: пауза' }).waitFor();
    await emptied();
    await weighs(0.612);
    await screen().locator('[data-testid="auto-print"]', { hasText: 'Авто-печать: ждёт принтер' }).waitFor();
    await screen().locator('[data-testid="pan-note"]', { hasText: 'Товар ждёт принтер: этикетка напечатается сама, как только принтер будет готов.' }).waitFor();
    await screenshot(page, 'pan-waits-for-printer');
    await nothingMore(0, 0, 'beside the paused printer');

    // Freed: the page asks again at the native station's pace, and the load goes once.
    printer.answerStatus(ZPL_READY_STATUS);
    const freed = Date.now();
    // The poll's period, and the question's own round trip on a busy machine.
    await chip.filter({ hasText: 'Принтер готов' }).waitFor({ timeout: NATIVE_PRINTER_POLL_MS + 4_000 });
    assert.ok(Date.now() - freed <= NATIVE_PRINTER_POLL_MS + 4_000, `the chip said ready ${Date.now() - freed} ms after the printer was`);
    const pack = await recorded(1, 1, 'once the printer was ready');
    assert.equal(pack.weight_brutto, 0.612);
    await nothingMore(1, 1, 'again for the waiting item');
  });

  it('prints an item put on while each other screen is shown once the weighing screen is back, and once only', async () => {
    let count = (await packs(station)).length;
    let printed = labels();
    const others = ['fixedWeight', 'printJob', 'printQueue', 'printerDiagnostics', 'products', 'settings'];
    for (const [index, other] of others.entries()) {
      const kg = 0.7 + index / 100;
      await emptied();
      await page.click(`[data-tab-id="${other}"]`);
      await page.locator(`[data-page="${other}"]:visible`).first().waitFor();
      await stationReads(kg);
      // The screen shown is no weighing screen: nothing is recorded behind it.
      await nothingMore(count, printed, `while ${other} is shown`);
      await page.click('[data-tab-id="weighing"]');
      count += 1;
      printed += 1;
      const pack = await recorded(count, printed, `after ${other}`);
      assert.equal(pack.weight_brutto, kg, `the item put on while ${other} was shown`);
      await nothingMore(count, printed, `again after ${other}`);
    }

    // No page open while the item is put on: the page opened next prints it once.
    await emptied();
    await page.goto('about:blank');
    await stationReads(0.821);
    await page.goto(station.pageUrl());
    await ready();
    const pack = await recorded(count + 1, printed + 1, 'after the page was opened again');
    assert.equal(pack.weight_brutto, 0.821);
    await nothingMore(count + 1, printed + 1, 'again after the page was opened again');
  });

  it('records no pack of an empty tray, and prints the product laid into it once, at its own net', async () => {
    const count = (await packs(station)).length;
    const printed = labels();
    await emptied();
    await weighs(TRAY_KG);
    await screen().locator('[data-testid="pan-note"]', { hasText: 'Вес нетто не больше нуля (пустая тара): упаковки нет.' }).waitFor();
    await screen().locator('[data-testid="auto-print"]', { hasText: 'Авто-печать: положите товар' }).waitFor();
    await nothingMore(count, printed, 'for the empty tray');
    // A press on the tray is refused in words that say why.
    await screen().locator('[data-testid="print"]').click();
    await page.locator('[role="dialog"]', { hasText: 'Вес нетто должен быть больше нуля: на весах только тара' }).waitFor();
    await page.locator('[role="dialog"] button', { hasText: 'ПОНЯТНО' }).click();
    assert.equal((await packs(station)).length, count, 'no pack of the pressed tray');

    await weighs(0.515);
    const pack = await recorded(count + 1, printed + 1, 'of the product in the tray');
    assert.deepEqual([pack.weight_brutto, Math.round(pack.weight_netto * 1000)], [0.515, 500]);
    await nothingMore(count + 1, printed + 1, 'again for the filled tray');
  });

  it('draws the answers that record or print again at 4.5:1 or better', async () => {
    let count = (await packs(station)).length;
    let printed = labels();
    await emptied();
    await weighs(0.934);
    count += 1;
    printed += 1;
    const pack = await recorded(count, printed, 'of the item to ask about');
    // A press on the labelled item asks first; its answer is drawn readable.
    await screen().locator('[data-testid="print"]').click();
    const record = page.locator('[data-testid="pan-pack-record"]');
    await page.locator('[data-testid="pan-pack-text"]', { hasText: `после упаковки №${pack.number}` }).waitFor();
    const recordRatio = await drawnContrast(page, record);
    assert.ok(recordRatio >= 4.5, `"Записать новую упаковку" drawn at ${recordRatio.toFixed(2)}:1`);
    await page.locator('[data-testid="pan-pack-cancel"]').click();

    // A label the paused printer holds: Повтор asks first, and its answer is drawn readable too.
    printer.answerStatus(ZPL_PAUSED_STATUS);
    await emptied();
    await weighs(0.845);
    await recorded(count + 1, printed + 1, 'into the paused printer');
    const alert = page.locator('[role="dialog"] button', { hasText: 'ПОНЯТНО' });
    await alert.click();
    await screen().locator('[data-testid="reprint"]').click();
    const anyway = page.locator('[data-testid="reprint-anyway"]');
    await anyway.waitFor();
    const anywayRatio = await drawnContrast(page, anyway);
    assert.ok(anywayRatio >= 4.5, `the repeat's confirm drawn at ${anywayRatio.toFixed(2)}:1`);
    await page.locator('[data-testid="reprint-cancel"]').click();
  });

  it('prints an item put on while another screen is shown once the fixed-weight screen is back, and once only', async () => {
    // The printer paused above is ready again; the fixed-weight screen asked it when it was.
    printer.answerStatus(ZPL_READY_STATUS);
    // One open box at a time: the weighing screen's box is closed before the other product packs.
    const open = await query(station, "SELECT id FROM boxes WHERE status = 'Open'");
    for (const { id } of open) {
      await command(station, 'desktop_close_box', { payload: { boxId: id, weightNetto: 0, weightBrutto: 0 } });
    }
    // A box closed is owed its label, which the working page prints by itself: counted from once
    // it is on paper.
    for (const { id } of open) {
      await waitUntil(
        async () => (await query(station, `SELECT COUNT(*) AS n FROM due_labels WHERE label_key = 'record-box:${id}' AND settled IS NULL`))[0].n === 0,
        `the label of closed box ${id}`,
      );
    }
    const count = (await packs(station)).length;
    const printed = labels();
    const fixed = page.locator('[data-testid="fixed-weight-page"]');
    await page.click('[data-tab-id="fixedWeight"]');
    await fixed.locator('[data-testid="product"]', { hasText: 'Сыр порционный' }).waitFor();
    scale.set(0);
    await fixed.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    await stationReads(0);
    await waitUntil(async () => (await command(station, 'desktop_get_pan_load'))?.loaded === false, 'the pan watched empty');
    await page.click('[data-tab-id="settings"]');
    await page.locator('[data-page="settings"]').waitFor();
    await stationReads(0.512);
    await nothingMore(count, printed, 'while the settings are shown');
    await page.click('[data-tab-id="fixedWeight"]');
    const pack = await recorded(count + 1, printed + 1, 'after the settings');
    assert.equal(pack.weight_brutto, 0.512);
    await nothingMore(count + 1, printed + 1, 'again after the settings');
    await page.click('[data-tab-id="weighing"]');
  });

  it('shows no weight while the scale is gone', async () => {
    printer.answerStatus(ZPL_READY_STATUS);
    await weighs(0.733);
    await scale.close();
    await screen().locator('[data-testid="scale-status"]', { hasText: /Отключено|Подключение/ }).waitFor();
    await screen().locator('[data-testid="auto-print"]', { hasText: 'Авто-печать: весы отключены' }).waitFor();
    assert.equal(await screen().locator('[data-testid="weight-gross"]').innerText(), '—');
  });
});

/**
 * The contrast of a control as the browser drew it: its pixels, the commonest colour taken as its
 * ground and the one furthest from it in luminance as its text, then WCAG's ratio.
 */
async function drawnContrast(page, control) {
  // Inside its rounded corners, where only its ground and its text are drawn.
  const box = await control.boundingBox();
  const png = (await page.screenshot({ clip: { x: box.x + 8, y: box.y + 4, width: box.width - 16, height: box.height - 8 } })).toString('base64');
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    [canvas.width, canvas.height] = [image.width, image.height];
    const g = canvas.getContext('2d', { willReadFrequently: true });
    g.drawImage(image, 0, 0);
    const pixels = g.getImageData(0, 0, image.width, image.height).data;
    const luminance = (r, gr, b) => {
      const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
      return 0.2126 * linear(r) + 0.7152 * linear(gr) + 0.0722 * linear(b);
    };
    const counts = new Map();
    for (let i = 0; i < pixels.length; i += 4) {
      const key = `${pixels[i]},${pixels[i + 1]},${pixels[i + 2]}`;
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
    const [ground] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0];
    const groundLum = luminance(...ground.split(',').map(Number));
    let text = groundLum;
    for (const key of counts.keys()) {
      const lum = luminance(...key.split(',').map(Number));
      if (Math.abs(lum - groundLum) > Math.abs(text - groundLum)) text = lum;
    }
    return (Math.max(text, groundLum) + 0.05) / (Math.min(text, groundLum) + 0.05);
  }, png);
}
