// Packs recorded while their label never reached the print queue (the station went down in
// between) are shown on the weighing screen after the start: the operator prints one, which
// goes to the printer under the pack's own duplicate guard, and removes another; nothing is
// printed before the operator asks.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query } from './support/backend.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { screenshot, stationSuite } from './support/station.mjs';

describe('packs without a label after a restart', () => {
  const suite = stationSuite();
  let station;
  let printer;
  let scale;
  let page;
  let context;

  before(async () => {
    station = suite.station;
    [printer, scale] = await Promise.all([startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
    // Two packs recorded as the page records them, with no label job after them.
    for (const number of ['U-1', 'U-2']) {
      await command(station, 'desktop_record_pack', {
        payload: { number, box_number: '1', nomenclature_id: 2, weight_netto: 0.75, weight_brutto: 0.8, barcode_value: `BC-${number}` },
      });
    }
    ({ page, context } = await suite.openStationPage());
  });

  after(async () => {
    await context?.close();
    await printer?.close();
    await scale?.close();
  });

  it('lists them until each is printed or removed', async () => {
    const notice = page.locator('[data-testid="unlabelled-packs"]');
    const rows = notice.locator('[data-testid="unlabelled-pack"]');
    await waitUntil(async () => (await rows.count()) === 2, 'two packs on the notice');
    await screenshot(page, 'unlabelled-packs');
    assert.equal(printer.jobs.length, 0);

    await rows.filter({ hasText: '№U-2' }).getByRole('button', { name: 'Печать' }).click();
    const [label] = await printer.waitForJobs(0, 1);
    assert.match(label.toString('latin1'), /BC-U-2/);
    await waitUntil(async () => (await rows.count()) === 1, 'the printed pack leaves the notice');
    const [pack] = await query(station, "SELECT id FROM pack WHERE number = 'U-2'");
    const jobs = await query(station, `SELECT idempotency_key FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
    assert.equal(jobs.length, 1);

    await rows.getByRole('button', { name: 'Убрать' }).click();
    await notice.waitFor({ state: 'detached' });
    assert.deepEqual(await command(station, 'desktop_get_unlabelled_packs'), []);
    assert.equal(printer.jobs.length, 1);
  });
});
