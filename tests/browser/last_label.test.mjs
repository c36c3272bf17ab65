// Повтор on the web page repeats the station's last pack label, whichever front end made it on
// the data folder: against the real program with demo data and a loopback ZPL printer, packs
// labelled the way the native station labels them ("native-pack:<id>", each label a job of the
// print store) are named by a page opened afterwards, after a reload too, and Повтор sends the
// newest label's own bytes once more.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { command, query, zplPrinter } from './support/backend.mjs';
import { lineSuite } from './support/line_suite.mjs';

describe('the last label on a data folder shared with the native station', () => {
  const line = lineSuite();

  // A pack recorded and labelled by the other front end: the pack's row, then its label under
  // the native station's key, sent to the printer as a job of the print store.
  async function otherFrontEndPack(number) {
    const { packId } = await command(line.station, 'desktop_record_pack', {
      payload: { number, box_number: '1', nomenclature_id: 1, weight_netto: 0.5, weight_brutto: 0.52, barcode_value: `BC-${number}` },
    });
    const bytes = Buffer.from(`^XA^FO20,20^A0N,30,30^FDNATIVE ${number}^FS^XZ`);
    await command(line.station, 'desktop_printer_send_raw', {
      payload: { config: { ...zplPrinter('pack', 'Pack printer', line.printer.port), jobIdempotencyKey: `native-pack:${packId}` }, dataBase64: bytes.toString('base64') },
    });
    return { packId, bytes };
  }

  it('names the newest label after a fresh open and a reload, and Повтор sends its bytes once', async () => {
    await otherFrontEndPack('0114');
    const newest = await otherFrontEndPack('0115');
    // The station answers once the printer has the bytes; the printer counts a job once its
    // connection closed, a moment later.
    await line.printer.waitForJobs(0, 2);
    assert.equal(line.printer.jobs.length, 2, 'both labels reached the printer, once each');

    const page = await line.open();
    const screen = page.locator('[data-testid="weighing-page"]');
    const named = screen.locator('[data-testid="last-printed"]');
    await named.filter({ hasText: '№0115' }).waitFor();

    await screen.locator('[data-testid="reprint"]').click();
    const [repeat] = await line.printer.waitForJobs(2, 1);
    assert.deepEqual(repeat, newest.bytes, "the repeat is pack 0115's own label");
    await screen.locator('[data-testid="reprint"]:enabled').waitFor();
    const repeats = await query(line.station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${newest.packId}:%'`);
    assert.deepEqual(repeats, [{ state: 'accepted' }], 'one repeat job, accepted, naming the pack');
    assert.equal(line.printer.jobs.length, 3, 'one copy');

    await page.reload();
    await page.locator('[data-testid="weighing-page"] [data-testid="last-printed"]', { hasText: '№0115' }).waitFor();
  });
});
