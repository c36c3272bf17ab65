// A label template that asks for more drawing than one label may cost, pushed by the station
// server over the station's sync listener as the pack label of a product whose extra data holds
// 50,000 rows: printing it from "Упаковки без этикетки" ends in a refusal naming the element
// that passes the budget, the page keeps answering script while the label is worked on (it is
// drawn in the rasteriser's worker, off the page's thread), nothing reaches the printer, and the
// pack stays listed with its reason, after a restart too. A pack weighed onto such a template is
// told as the template's refusal, never as a printer fault: the alert and Повтор say why, the pack
// is listed with that reason at once and after a restart, the printer's chip keeps what the
// printer says, and nothing reaches the printer.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, query, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { openPage, screenshot, stationSuite } from './support/station.mjs';
import { startWindowStation } from './support/window.mjs';
import { stationDocument } from './support/station_data.mjs';

const ROWS = 50_000;
const TABLES = 1024;

/** Label 1 of the server's document: 1,024 tables over the label data's rows, sorted by name. */
function hostileDocument() {
  const document = stationDocument([]);
  const tables = Array.from({ length: TABLES }, (_, i) => ({
    id: `t${i}`,
    type: 'table',
    sortBy: 'name',
    x: 0,
    y: 0,
    w: 464,
    h: 320,
    columns: [{ key: 'name', title: 'Наименование' }, { key: 'article' }],
  }));
  document.payload.labels[0].structure = { canvas: { width: 464, height: 320 }, widthMm: 58, heightMm: 40, elements: tables };
  const items = Array.from({ length: ROWS }, (_, i) => ({ name: `Позиция ${(i * 7919) % ROWS}`, article: String(100000 + i) }));
  document.payload.nomenclature[0].extra_data = { items };
  return document;
}

/** POSTs the document to the station's sync listener, as the station server does. */
async function pushAsServer(station, document) {
  const { bindAddress } = await command(station, 'desktop_ingress_summary');
  const match = /:(\d+)$/.exec(bindAddress);
  assert.ok(match, `the station names its sync listener: ${bindAddress}`);
  const response = await fetch(`http://127.0.0.1:${match[1]}/api/full_sync`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(document),
  });
  assert.equal(response.status, 200, await response.text());
}

/** The station page, past the operator choice (the server sent no operators). */
async function openWithoutOperator(suite) {
  const opened = await openPage(suite.browser, suite.station.pageUrl());
  await opened.page.getByRole('button', { name: 'Продолжить без оператора' }).click();
  await opened.page.locator('[data-tab-id="weighing"]').waitFor();
  return opened;
}

describe('a label template that asks for too much drawing', () => {
  const suite = stationSuite();
  let station;
  let printer;
  let scale;
  let packId;

  before(async () => {
    station = suite.station;
    [printer, scale] = await Promise.all([startLoopbackPrinter(), startTcpScale()]);
    await pushAsServer(station, hostileDocument());
    await chooseFirstProducts(station);
    await command(station, 'desktop_save_printer_config', {
      payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), serverIp: '', language: 'ru' },
    });
    await command(station, 'desktop_save_scale_config', { payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 } });
    const recorded = await command(station, 'desktop_record_pack', {
      payload: { number: 'H-1', box_number: '1', nomenclature_id: 1, weight_netto: 0.75, weight_brutto: 0.8, barcode_value: 'BC-H-1' },
    });
    packId = recorded.packId;
    // The station went down before the label: the pack is listed after the start.
    await station.crashAndRestart();
  });

  after(async () => {
    await printer?.close();
    await scale?.close();
  });

  it('is refused by name while the page keeps answering, and the pack stays listed with the reason', async () => {
    const { page, context } = await openWithoutOperator(suite);
    const workers = [];
    page.on('worker', (worker) => workers.push(worker.url()));
    const row = page.locator('[data-testid="unlabelled-packs"] [data-testid="unlabelled-pack"]', { hasText: '№H-1' });
    await row.waitFor();
    // The products (one with its 50,000 rows) are loaded: the weighing screen shows the first.
    await page.locator('[data-testid="product"]', { hasText: 'Филе куриное 1' }).waitFor({ timeout: 60_000 });

    await row.getByRole('button', { name: 'Печать' }).click();
    // Script evaluations keep being answered while the label is drawn, until its refusal shows
    // (a page that draws on its own thread stays silent for minutes: 30 s is a wide margin for a
    // busy machine, not a speed goal).
    const reason = row.locator('[data-testid="unlabelled-pack-reason"]');
    let beats = 0;
    for (;;) {
      const answered = await Promise.race([
        page.evaluate(() => document.querySelector('[data-testid="unlabelled-pack-reason"]') !== null),
        new Promise((resolve) => setTimeout(() => resolve('silent'), 30_000)),
      ]);
      assert.notEqual(answered, 'silent', `the page answered no script for 30 s after ${beats} answers`);
      beats += 1;
      if (answered === true) break;
    }
    assert.match(await reason.innerText(), /^Этикетка упаковки №H-1 не напечатана: шаблон этикетки #\d+ \(товар «[^»]+»\) нельзя напечатать\n.*table t\d+ takes more drawing than one label may cost/);
    await screenshot(page, 'label-budget-refused');
    // The page starts its worker as soon as it has its printer settings, which may be before
    // this test listened for workers: the ones still running count as well.
    const seen = [...workers, ...page.workers().map((worker) => worker.url())];
    assert.ok(
      seen.some((url) => /rasterWorker/.test(url)),
      `the label was drawn in the rasteriser's worker: ${seen.join(', ')}`,
    );
    assert.equal(printer.jobs.length, 0, 'nothing reached the printer');
    const listed = (await command(station, 'desktop_get_unlabelled_packs')).labels;
    assert.deepEqual(
      listed.map((pack) => pack.id),
      [packId],
    );
    // The alert says the same; once it is closed, the screen's controls work: the rail switches pages.
    const alert = page.locator('[data-testid="station-alert"]');
    assert.match(await alert.innerText(), /table t\d+ takes more drawing than one label may cost/);
    await page.getByRole('button', { name: 'ПОНЯТНО' }).click();
    await alert.waitFor({ state: 'detached' });
    await page.click('[data-tab-id="printQueue"]');
    await page.locator('[data-page="printQueue"]').waitFor();
    await context.close();

    // After a restart the pack is still there to print or remove.
    await station.crashAndRestart();
    const again = await openWithoutOperator(suite);
    await again.page.locator('[data-testid="unlabelled-pack"]', { hasText: '№H-1' }).waitFor();
    await again.context.close();
  });
});

/** Label 1 of the server's document: one table of 20,000 columns, refused before its layout. */
function wideTableDocument() {
  const document = stationDocument([]);
  const columns = Array.from({ length: 20_000 }, (_, i) => ({ key: `c${i}` }));
  document.payload.labels[0].structure = { canvas: { width: 58, height: 40 }, widthMm: 58, heightMm: 40, elements: [{ id: 'wide', type: 'table', x: 0, y: 0, w: 58, h: 40, columns }] };
  return document;
}

describe('a pack weighed onto a template that asks for too much drawing', () => {
  const suite = stationSuite();
  // As it is stored (the native station's words), and as the page tells it.
  const cause = 'шаблон этикетки #1, товар «Филе куриное 1»: table wide takes more drawing than one label may cost';
  const named = 'шаблон этикетки #1 (товар «Филе куриное 1») нельзя напечатать';
  const toldCause = `${named}: table wide takes more drawing than one label may cost`;
  let station;
  let printer;
  let scale;

  before(async () => {
    station = suite.station;
    [printer, scale] = await Promise.all([startArmedPrinter(), startTcpScale()]);
    printer.answerStatus();
    await pushAsServer(station, wideTableDocument());
    await chooseFirstProducts(station);
    await command(station, 'desktop_save_printer_config', {
      payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' },
    });
    await command(station, 'desktop_save_scale_config', { payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 } });
  });

  after(async () => {
    await printer?.close();
    await scale?.close();
  });

  it('says why the template cannot print, lists the pack with that reason and leaves the printer alone', async () => {
    const { page, context } = await openWithoutOperator(suite);
    const screen = page.locator('[data-testid="weighing-page"]');
    await page.locator('[data-testid="product"]', { hasText: 'Филе куриное 1' }).waitFor();
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    scale.set(0.75);
    await waitUntil(async () => (await query(station, 'SELECT COUNT(*) AS count FROM pack'))[0].count === 1, 'the pack record', 30_000);
    const [pack] = await query(station, 'SELECT id, number FROM pack');

    // The alert names the template and what in it cannot be drawn; the printer is not blamed.
    const alert = page.locator('[data-testid="station-alert"]');
    const closeAlert = async () => {
      await page.getByRole('dialog').filter({ has: alert }).getByRole('button').click();
      await alert.waitFor({ state: 'detached' });
    };
    await alert.waitFor({ timeout: 30_000 });
    const told = await alert.innerText();
    // The label is named above the text.
    assert.match(told, new RegExp(`^Этикетка упаковки №${pack.number} · Филе куриное 1\nУпаковка №${pack.number} записана, но этикетка не напечатана: её шаблон нельзя напечатать\\.`));
    assert.doesNotMatch(told, /Проверьте принтер/);
    assert.equal(await page.locator('[data-testid="station-alert-cause"]').innerText(), toldCause);
    await screenshot(page, 'label-budget-weighed-refused');
    await closeAlert();

    // Where the alert points: the pack stands in the list with the reason, before any restart.
    const listed = `Этикетка упаковки №${pack.number} не напечатана: ${named}`;
    const row = page.locator('[data-testid="unlabelled-pack"]', { hasText: `№${pack.number} ` });
    await row.locator('[data-testid="unlabelled-pack-reason"]', { hasText: listed }).waitFor();
    assert.match(await row.locator('[data-testid="unlabelled-pack-cause"]').innerText(), /table wide takes more drawing than one label may cost$/);
    assert.deepEqual(await query(station, 'SELECT reason FROM pack_label_refusals'), [{ reason: cause }]);

    // Повтор says why it cannot print instead of trying the printer again.
    await screen.locator('[data-testid="reprint"]').click();
    await alert.waitFor();
    assert.match(await alert.innerText(), new RegExp(`^Этикетка упаковки №${pack.number} · Филе куриное 1\nПовтор невозможен: шаблон этикетки нельзя напечатать\\.`));
    assert.equal(await page.locator('[data-testid="station-alert-cause"]').innerText(), toldCause);
    await closeAlert();

    assert.equal(await screen.locator('[data-testid="printer-status"]').innerText(), 'Принтер готов');
    assert.deepEqual(printer.connections, [], 'no label reached the printer');
    assert.deepEqual(await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-%:${pack.id}%'`), []);
    await context.close();

    // The reason is stored: after a restart the pack is listed with it at once.
    await station.crashAndRestart();
    const again = await openWithoutOperator(suite);
    await again.page.locator('[data-testid="unlabelled-pack"]', { hasText: `№${pack.number} ` }).locator('[data-testid="unlabelled-pack-reason"]', { hasText: listed }).waitFor();
    assert.equal(printer.connections.length, 0);
    await again.context.close();
  });
});

// The station's own engine (Qt WebEngine, Chromium 102) runs the rasteriser's worker too: a
// label is drawn there and printed, and a label over the budget is refused by name.
describe('the rasteriser worker in the station window', () => {
  let window;
  let printer;
  let skip;
  const workers = [];

  before(async () => {
    printer = await startLoopbackPrinter();
    window = await startWindowStation();
    if (window.skip) {
      skip = window.skip;
      return;
    }
    window.page.on((method, params) => {
      if (method === 'Target.attachedToTarget') workers.push(`${params.targetInfo.type} ${params.targetInfo.url}`);
    });
    await window.page.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
  });

  after(async () => {
    if (!skip) await window?.stop();
    await printer?.close();
  });

  it('draws a label in the worker and refuses one over the budget', async (t) => {
    if (skip) return t.skip(skip);
    // The page prints once it works the station: its screen is up.
    await waitUntil(() => window.page.evaluate(() => document.querySelector('[data-tab-id="weighing"]') !== null), 'the page working the station', 30_000);
    const config = zplPrinter('pack', 'Pack printer', printer.port);
    const label = {
      canvas: { width: 464, height: 320 },
      widthMm: 58,
      heightMm: 40,
      elements: [
        { id: 'title', type: 'text', text: '{{name}}', x: 10, y: 10, w: 300, h: 40, fontSize: 28, fontFamily: 'Inter' },
        { id: 'qr', type: 'barcode', barcodeType: 'qr', value: '{{code}}', x: 330, y: 10, w: 120, h: 120 },
        { id: 'list', type: 'table', x: 0, y: 150, w: 464, h: 170, columns: [{ key: 'name' }] },
      ],
    };
    const hostile = { ...label, elements: Array.from({ length: 1024 }, (_, i) => ({ id: `qr${i}`, type: 'barcode', barcodeType: 'qr', value: `LOT-${i}`, x: 0, y: 0, w: 120, h: 120 })) };
    const print = (doc) =>
      window.page.evaluate(
        ([labelDoc, printerConfig]) => window.desktopBridge.invoke('print-label-outcome', { labelDoc, data: { name: 'Сыр 45%', code: 'LOT-7', items: [{ name: 'Сыр' }] }, printerConfig }),
        [doc, config],
      );
    assert.deepEqual(await print(label), { outcome: 'sent' });
    const [job] = await printer.waitForJobs(0, 1);
    assert.match(job.toString('latin1'), /^\^XA[\s\S]*\^GFA,/);
    const refused = await print(hostile);
    assert.equal(refused.outcome, 'failed');
    assert.match(refused.reason, /^barcode qr\d+ takes more drawing than one label may cost$/);
    assert.equal(printer.jobs.length, 1);
    assert.ok(
      workers.some((entry) => /^worker .*rasterWorker/.test(entry)),
      `the engine ran the rasteriser's worker: ${workers.join(', ')}`,
    );
  });
});
