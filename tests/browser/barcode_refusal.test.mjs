// A pack label whose Code 128 value is longer than the symbology takes (90 digits over its 80-byte
// limit) is refused by the station before the printer: the alert, Повтор and the list of packs
// without a label say that the barcode's value cannot be printed, in the page's language, and
// none of them sends the operator to a printer that is fine. Nothing reaches the printer.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, query, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { openPage, stationSuite } from './support/station.mjs';
import { importDocument, stationDocument } from './support/station_data.mjs';

const LIMIT = 'barcode code128 exceeds its 80-byte limit';

/** The document with label 1 carrying one Code 128 of 90 digits. */
function overlongBarcodeDocument() {
  const document = stationDocument([]);
  document.payload.labels[0].structure = {
    canvas: { width: 464, height: 320 },
    widthMm: 58,
    heightMm: 40,
    elements: [{ id: 'code', type: 'barcode', barcodeType: 'code128', value: '1'.repeat(90), x: 10, y: 10, w: 440, h: 200 }],
  };
  return document;
}

// What each page says, and what it must never say about this label.
const PAGES = [
  {
    lang: 'ru',
    withoutOperator: 'Продолжить без оператора',
    ok: 'ПОНЯТНО',
    print: 'Печать',
    alert: (n) => `Упаковка №${n} записана, но этикетка не напечатана: значение её штрихкода нельзя напечатать.`,
    repeat: 'Повтор невозможен: значение штрихкода этикетки нельзя напечатать.',
    listed: (n) => `Этикетка упаковки №${n} не напечатана: значение штрихкода в этикетке по шаблону #1 (товар «Филе куриное 1») нельзя напечатать`,
    heading: 'Эти упаковки записаны, но их этикетку нельзя напечатать: значение штрихкода не подходит',
    printer: /принтер/i,
  },
  {
    lang: 'en',
    withoutOperator: 'Continue without operator',
    ok: 'OK',
    print: 'Print',
    alert: (n) => `Pack №${n} was recorded but its label was not printed: its barcode value cannot be printed.`,
    repeat: 'Reprint is not possible: the barcode value of the label cannot be printed.',
    listed: (n) => `The label of pack №${n} was not printed: the barcode value on the label of template #1 (product «Филе куриное 1») cannot be printed`,
    heading: 'These packs were recorded, but their label cannot be printed: its barcode value is not accepted',
    printer: /printer/i,
  },
];

describe('a barcode value over its symbology limit', () => {
  const suite = stationSuite();
  let printer;
  let scale;

  before(async () => {
    [printer, scale] = await Promise.all([startArmedPrinter(), startTcpScale()]);
    printer.answerStatus();
    await importDocument(suite.station, overlongBarcodeDocument());
    await chooseFirstProducts(suite.station);
    await command(suite.station, 'desktop_save_scale_config', { payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 } });
  });

  after(async () => {
    await printer?.close();
    await scale?.close();
  });

  for (const [index, words] of PAGES.entries()) {
    it(`is told as the value's refusal on the alert, after Повтор and in the list (${words.lang})`, async () => {
      const { station } = suite;
      await command(station, 'desktop_save_printer_config', {
        payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: words.lang },
      });
      const { page, context } = await openPage(suite.browser, station.pageUrl());
      await page.getByRole('button', { name: words.withoutOperator }).click();
      const screen = page.locator('[data-testid="weighing-page"]');
      await page.locator('[data-testid="product"]', { hasText: 'Филе куриное 1' }).waitFor();
      await screen.locator('[data-testid="printer-status"]').waitFor();
      scale.set(0.75 + index);
      await waitUntil(async () => (await query(station, 'SELECT COUNT(*) AS count FROM pack'))[0].count === index + 1, 'the pack record', 30_000);
      const [pack] = await query(station, 'SELECT id, number FROM pack ORDER BY id DESC LIMIT 1');

      const alert = page.locator('[data-testid="station-alert"]');
      const cause = page.locator('[data-testid="station-alert-cause"]');
      const closeAlert = async () => {
        await page.getByRole('dialog').filter({ has: alert }).getByRole('button', { name: words.ok }).click();
        await alert.waitFor({ state: 'detached' });
      };
      const toldOnce = async (expected) => {
        await alert.waitFor({ timeout: 30_000 });
        const told = await alert.innerText();
        assert.ok(told.includes(expected), `${words.lang}: ${told}`);
        // The raw cause stays beneath; no word sends the operator to the printer.
        assert.match(await cause.innerText(), new RegExp(`${LIMIT}$`));
        assert.doesNotMatch(told.replace(await cause.innerText(), ''), words.printer, told);
        await closeAlert();
      };

      await toldOnce(words.alert(pack.number));
      const row = page.locator('[data-testid="unlabelled-pack"]', { hasText: `№${pack.number} ` });
      await row.locator('[data-testid="unlabelled-pack-reason"]', { hasText: words.listed(pack.number) }).waitFor();
      assert.match(await page.locator('[data-testid="unlabelled-packs"]').innerText(), new RegExp(words.heading));

      await screen.locator('[data-testid="reprint"]').click();
      await toldOnce(words.repeat);

      // Printed again from the list, it is refused the same way, and the list keeps saying why.
      await row.getByRole('button', { name: words.print, exact: true }).click();
      await alert.waitFor({ timeout: 30_000 });
      assert.ok((await alert.innerText()).includes(words.listed(pack.number)), await alert.innerText());
      assert.doesNotMatch((await alert.innerText()).replace(await cause.innerText(), ''), words.printer);
      await closeAlert();
      await row.locator('[data-testid="unlabelled-pack-reason"]', { hasText: words.listed(pack.number) }).waitFor();

      assert.deepEqual(printer.connections, [], 'no label reached the printer');
      scale.set(0);
      await context.close();
    });
  }
});
