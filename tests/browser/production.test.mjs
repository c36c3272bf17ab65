// The working screens against the real program with demo data, a loopback A&D scale and a
// loopback ZPL printer: weighing with the automatic print on a stable reading, record-and-print,
// closing a box and the reprint; a fixed-weight pack passing over the scale and a counted run,
// each labelled with the weight the screen shows; a print task worked to completion; no pack
// after a reload at the empty scale the page shows at once.
// Every label that reaches the printer is rendered by an independent ZPL renderer and its
// barcode read back: it must carry the value recorded for its pack.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query } from './support/backend.mjs';
import { decodeBarcodes, renderZpl } from './support/labels.mjs';
import { startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { artifactsDir, launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';

/** The packs recorded so far, oldest first. */
const packs = (station) => query(station, 'SELECT id, number, box_id, nomenclature_id, weight_netto, weight_brutto, barcode_value FROM pack ORDER BY id');

/** Each job must be one 58 × 40 mm ZPL label whose only barcode reads as the given value. */
async function assertLabelsCarry(jobs, values, name) {
  assert.equal(jobs.length, values.length);
  for (const job of jobs) {
    const text = job.toString('latin1');
    assert.match(text, /^\s*\^XA[\s\S]*\^XZ\s*$/, 'one ZPL label per job');
    // The demo label is 58 × 40 mm: 464 × 320 dots at 203 dpi.
    assert.match(text, /\^PW464\s+\^LL320\s/);
  }
  const pictures = await renderZpl(jobs.map((job) => job.toString('utf8')), name);
  for (const [i, picture] of pictures.entries()) {
    assert.deepEqual(await decodeBarcodes(picture), [{ format: 'Code128', text: values[i] }], `barcode of ${picture}`);
  }
}

/** The fixed-weight page's line with the label weight, as it reads. */
async function labelWeightLine(screen) {
  return (await screen.locator('p:has([data-testid="label-weight"])').innerText()).trim();
}

/** Clicks the control of a screen by its test id. */
async function click(screen, testId) {
  await screen.locator(`[data-testid="${testId}"]`).click();
}

describe('station screens printing to a loopback printer', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let page;
  let context;
  let consoleErrors;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
    ({ page, context, consoleErrors } = await openPage(browser, station.pageUrl()));
    await page.locator('[data-tab-id="weighing"]').waitFor();
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  it('prints once per stable placement, records and prints by hand, closes the box and reprints', async () => {
    const screen = page.locator('[data-testid="weighing-page"]');
    await screen.locator('[data-testid="product"]', { hasText: 'Колбаса Докторская' }).waitFor();
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();

    scale.set(1.234);
    const [first] = await printer.waitForJobs(0, 1);
    await waitUntil(async () => (await packs(station)).length === 1, 'the first pack record');
    await screen.locator('[data-testid="last-printed"]').waitFor();
    await screen.locator('[data-testid="weight-gross"]', { hasText: '1.234' }).waitFor();
    await screenshot(page, 'weighing-auto-printed');
    // The pack stays on the scale: further stable readings print nothing more.
    const polled = scale.polls;
    await waitUntil(() => scale.polls >= polled + 10, 'ten more stable readings');
    assert.equal(printer.jobs.length, 1);

    // The next placement needs an empty scale first.
    scale.set(0);
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    scale.set(0.85);
    const [second] = await printer.waitForJobs(1, 1);

    // A press on the labelled item asks first, naming its pack; told to, it records another.
    await click(screen, 'print');
    // The weight never parts from its unit; the question says which item it probably is.
    await page.locator('[data-testid="pan-pack-text"]', { hasText: /^Весы не опустели после упаковки №\d+( \(\d+,\d{3}\u00a0кг, сейчас \d+,\d{3}\u00a0кг\))?\. Записать новую упаковку\?\s+(Вероятно, это тот же товар|Если это тот же товар, у него уже есть упаковка №\d+)\.$/ }).waitFor();
    assert.equal((await packs(station)).length, 2, 'the press that asks records nothing');
    await click(page, 'pan-pack-record');
    const [third] = await printer.waitForJobs(2, 1);
    await waitUntil(async () => (await packs(station)).length === 3, 'three pack records');
    const recorded = await packs(station);
    assert.deepEqual(recorded.map((row) => [row.nomenclature_id, row.weight_brutto]), [[2, 1.234], [2, 0.85], [2, 0.85]]);
    assert.equal(new Set(recorded.map((row) => row.box_id)).size, 1, 'all three packs in the open box');
    // The demo barcode template joins the article and the net weight (the load less the demo's
    // 15 g tray): each pack carries its own.
    recorded.forEach((row, i) => assert.ok(Math.abs(row.weight_netto - [1.219, 0.835, 0.835][i]) < 1e-9, `net ${row.weight_netto}`));
    assert.deepEqual(recorded.map((row) => row.barcode_value), ['4600021.219', '4600020.835', '4600020.835']);
    await assertLabelsCarry([first, second, third], recorded.map((row) => row.barcode_value), 'weighing-pack');
    assert.equal((await screen.locator('[data-testid="units-in-box"]').innerText()).trim(), '3 / 6');

    const jobsBeforeClose = printer.jobs.length;
    await click(screen, 'close-box');
    await screen.locator('[data-testid="units-in-box"]', { hasText: '0 / 6' }).waitFor();
    const [box] = await query(station, `SELECT status, weight_netto FROM boxes WHERE id = ${recorded[0].box_id}`);
    assert.notEqual(box.status, 'Open');
    assert.ok(Math.abs(box.weight_netto - recorded.reduce((sum, row) => sum + row.weight_netto, 0)) < 1e-6);

    await click(screen, 'reprint');
    const [reprint] = await printer.waitForJobs(printer.jobs.length > jobsBeforeClose ? printer.jobs.length - 1 : jobsBeforeClose, 1);
    await assertLabelsCarry([reprint], [recorded[2].barcode_value], 'weighing-reprint');
    assert.equal((await packs(station)).length, 3, 'a reprint records nothing');
    await screenshot(page, 'weighing-after-reprint');
  });

  it('labels a fixed-weight pack passing over the scale with the weight its caption shows', async () => {
    scale.set(0);
    await page.click('[data-tab-id="fixedWeight"]');
    const screen = page.locator('[data-testid="fixed-weight-page"]');
    await screen.locator('[data-testid="product"]', { hasText: 'Молоко 3,2%' }).waitFor();
    const before = (await packs(station)).length;
    const printedBefore = printer.jobs.length;
    // The README's milk, 1,000 g in a 15 g tray, has no weight window: a pack of 0.802 kg passes
    // and is recorded at its own weight; its label states its net, as the caption does.
    scale.set(0.802);
    await screen.locator('[data-testid="label-weight"]', { hasText: '0.787' }).waitFor();
    const [label] = await printer.waitForJobs(printedBefore, 1);
    await waitUntil(async () => (await packs(station)).length === before + 1, 'the pass-through pack');
    const [pack] = (await packs(station)).slice(before);
    assert.deepEqual([pack.nomenclature_id, pack.weight_brutto, pack.barcode_value], [3, 0.802, '4600030.787']);
    await assertLabelsCarry([label], ['4600030.787'], 'fixed-weight-pass-through');
    assert.equal((await screen.locator('[data-testid="label-weight"]').innerText()).trim(), '0.787');
    // The line says which weight that is: the reading less the tray, not the fixed weight less it
    // as the native station labels the same item.
    assert.equal(await labelWeightLine(screen), 'Вес на этикетке — показание весов минус тара: 0.787 кг');
    scale.set(0);
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
  });

  it('runs a counted fixed-weight run: every pack recorded at the fixed weight and labelled, the box closed', async () => {
    scale.set(0);
    await page.click('[data-tab-id="fixedWeight"]');
    const screen = page.locator('[data-testid="fixed-weight-page"]');
    await screen.locator('[data-testid="product"]', { hasText: 'Молоко 3,2%' }).waitFor();
    await click(screen, 'mode-count');
    // Counted packs are recorded at the fixed weight; their labels state its net.
    assert.equal((await screen.locator('[data-testid="label-weight"]').innerText()).trim(), '0.985');
    assert.equal(await labelWeightLine(screen), 'Вес на этикетке — фиксированный вес минус тара: 0.985 кг');
    for (const [field, digit] of [['packs-per-box', '3'], ['total-boxes', '1']]) {
      await click(screen, field);
      const keypad = page.getByRole('dialog');
      await keypad.getByRole('button', { name: digit, exact: true }).click();
      await keypad.getByRole('button', { name: 'OK', exact: true }).click();
    }
    const before = (await packs(station)).length;
    const printedBefore = printer.jobs.length;
    await click(screen, 'run');
    await waitUntil(async () => (await packs(station)).length === before + 3, 'three fixed-weight packs');
    const run = (await packs(station)).slice(before);
    assert.deepEqual(run.map((row) => [row.nomenclature_id, row.weight_brutto, row.barcode_value]), [[3, 1, '4600030.985'], [3, 1, '4600030.985'], [3, 1, '4600030.985']]);
    const labels = await printer.waitForJobs(printedBefore, 3);
    await assertLabelsCarry(labels, run.map((row) => row.barcode_value), 'fixed-weight-pack');
    await waitUntil(async () => (await query(station, `SELECT status FROM boxes WHERE id = ${run[0].box_id}`))[0].status !== 'Open', 'the run box closed');
    await screen.locator('[data-testid="units-in-box"]', { hasText: /^0/ }).waitFor();
    await page.locator('[data-testid="station-alert"]', { hasText: 'Печать завершена' }).waitFor();
    // A finished run is told as done: its title is no warning.
    const done = page.getByRole('dialog');
    assert.equal(await done.locator('#station-alert-title').innerText(), 'Готово');
    assert.equal(await done.getByText('Внимание').count(), 0);
    await screenshot(page, 'fixed-weight-run');
    await page.getByRole('dialog').getByRole('button').click();
  });

  it('works a print task imported from a job file to completion', async () => {
    const file = join(artifactsDir, 'task.mkj');
    writeFileSync(file, JSON.stringify({
      type: 'PRINT_JOB',
      jobs: [{ job_id: 501, nomenclature_id: 1, nomenclature_name: 'Сыр Российский 45%', nomenclature_article: '460001', quantity: 2, quantity_unit: 'pcs', batch_number: 'B-17' }],
    }));
    const imported = await command(station, 'desktop_import_print_job_file', { payload: file });
    assert.equal(imported.message, 'Imported 1 job(s)');

    await page.click('[data-tab-id="printJob"]');
    const screen = page.locator('[data-testid="print-job-page"]');
    await screen.locator('[data-testid="job-501"] button').first().click();
    await screen.locator('[data-testid="product"], header', { hasText: 'Сыр Российский 45%' }).first().waitFor();
    scale.set(0.512);
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.512' }).waitFor();
    const before = (await packs(station)).length;
    const printedBefore = printer.jobs.length;
    for (let i = 1; i <= 2; i += 1) {
      await screen.locator('[data-testid="print"]:not([disabled])').click();
      // The item on the scale has its pack after the first press: the second asks first.
      if (i === 2) await click(page, 'pan-pack-record');
      await waitUntil(async () => (await query(station, 'SELECT printed_qty FROM print_jobs WHERE job_id = 501'))[0].printed_qty === i, `task progress ${i}`);
    }
    const recorded = (await packs(station)).slice(before);
    assert.deepEqual(recorded.map((row) => [row.nomenclature_id, row.weight_brutto]), [[1, 0.512], [1, 0.512]]);
    assert.deepEqual((await query(station, `SELECT DISTINCT batch FROM pack WHERE id >= ${recorded[0].id}`)).map((row) => row.batch), ['B-17']);
    await assertLabelsCarry(await printer.waitForJobs(printedBefore, 2), recorded.map((row) => row.barcode_value), 'print-job-pack');
    await screenshot(page, 'print-job-progress');

    await click(screen, 'close-box');
    await screen.locator('[data-testid="units-in-box"]', { hasText: /^0/ }).waitFor();
    await click(screen, 'complete-job');
    await click(screen, 'confirm-complete');
    await screen.locator('[data-testid="select-job"]').waitFor();
    const [task] = await query(station, 'SELECT status, printed_qty, completed_at FROM print_jobs WHERE job_id = 501');
    assert.equal(task.status, 'completed');
    assert.equal(task.printed_qty, 2);
    assert.ok(task.completed_at);
    assert.deepEqual(consoleErrors.filter((text) => !/favicon/.test(text)), []);
  });

  it('after a reload shows the empty scale at once and records no pack at it', async () => {
    await page.click('[data-tab-id="weighing"]');
    const screen = page.locator('[data-testid="weighing-page"]');
    scale.set(0);
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    const before = (await packs(station)).length;
    // The scale repeats no unchanged reading: the page reloaded asks for the current one.
    await page.reload();
    await screen.locator('[data-testid="product"]', { hasText: 'Колбаса Докторская' }).waitFor();
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor({ timeout: 5_000 });
    const button = screen.locator('[data-testid="print"]');
    await button.filter({ hasText: 'ПЕЧАТЬ ЭТИКЕТКИ' }).waitFor({ timeout: 5_000 });
    // The empty scale it shows is no pack.
    await button.click();
    const alert = page.locator('[data-testid="station-alert"]');
    await alert.filter({ hasText: 'Вес брутто должен быть больше нуля' }).waitFor();
    await page.getByRole('dialog').filter({ has: alert }).getByRole('button').click();
    const polled = scale.polls;
    await waitUntil(() => scale.polls >= polled + 10, 'ten more polls of the scale');
    assert.equal((await packs(station)).length, before, 'no pack at an empty scale');

    scale.set(0.64);
    await waitUntil(async () => (await packs(station)).length === before + 1, 'the pack of the shown reading');
    const [pack] = (await packs(station)).slice(before);
    assert.equal(pack.weight_brutto, 0.64);
    assert.deepEqual((await query(station, 'SELECT id FROM pack WHERE weight_brutto <= 0')), []);
  });
});
