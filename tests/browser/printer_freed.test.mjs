// A paused printer holds the label it was sent and lets it out once it is ready again. The page
// asks such a printer again at the printer's own pace: once it answers ready, the print queue's
// card of the held label and the question before a repeat say that the label should have come
// out (look at the printer), no longer that it waits in the printer; the printer card beside it
// says ready. A role with no printer set up says so on its card, before and after a check.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { chooseFirstProducts, command, query, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil, ZPL_PAUSED_STATUS, ZPL_READY_STATUS } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';

describe('a paused printer freed', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let page;
  let context;
  let screen;
  let pack;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation({ env: { MORVENKAST_PRINTER_FAIL_FAST_MS: '0' } }), launchBrowser(), startArmedPrinter(), startTcpScale()]);
    printer.answerStatus();
    await command(station, 'desktop_seed_demo_data');
    // Only the pack label has a printer: the box role is left without an address, the pallet
    // role is not there at all.
    await command(station, 'desktop_save_printer_config', {
      payload: {
        packPrinter: zplPrinter('pack', 'Pack printer', printer.port),
        boxPrinter: { id: 'box', name: 'Box printer', active: false, connection: 'tcp', protocol: 'zpl', ip: '', port: 9100 },
        autoPrintOnStable: true,
        serverIp: '',
        language: 'ru',
      },
    });
    await command(station, 'desktop_save_scale_config', { payload: { type: 'tcp', protocolId: 'and_standard', host: '127.0.0.1', port: scale.port, pollingInterval: 50, stabilityCount: 2 } });
    await chooseFirstProducts(station);
    ({ page, context } = await openPage(browser, station.pageUrl()));
    screen = page.locator('[data-testid="weighing-page"]');
    await screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  const settled = (key) =>
    waitUntil(async () => {
      const rows = await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = '${key}'`);
      return rows.length === 1 && ['uncertain', 'accepted', 'failed'].includes(rows[0].state) ? rows[0].state : null;
    }, `the label job ${key} settled`);

  it('tells the held label as come out once the printer is ready: on its queue card, its retry and Повтор', async () => {
    printer.answerStatus(ZPL_PAUSED_STATUS);
    scale.set(0);
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    scale.set(0.75);
    await waitUntil(async () => (await query(station, 'SELECT COUNT(*) AS n FROM pack'))[0].n === 1, 'the pack record');
    [pack] = await query(station, 'SELECT id, number FROM pack');
    assert.equal(await settled(`record-pack:${pack.id}`), 'uncertain');
    const alert = page.locator('[data-testid="station-alert"]');
    assert.match(await alert.innerText(), /Принтер на паузе: этикетка напечатается, когда принтер будет готов/);
    await page.getByRole('dialog').filter({ has: alert }).getByRole('button').click();
    await screen.locator('[data-testid="printer-status"]', { hasText: 'пауза' }).waitFor();

    await page.click('[data-tab-id="printQueue"]');
    const queue = page.locator('[data-page="printQueue"]');
    const [job] = await query(station, `SELECT job_id FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
    const card = queue.locator(`[data-job-id="${job.job_id}"]`);
    await card.locator('[data-testid="job-state"]', { hasText: 'Ждёт в принтере' }).waitFor();

    // Freed: the page asks the printer that holds the label again, and the card follows.
    printer.answerStatus(ZPL_READY_STATUS);
    await card.locator('[data-testid="job-state"]', { hasText: 'Результат неизвестен' }).waitFor();
    const reason = await card.locator('[data-testid="job-reason"]').innerText();
    assert.match(reason, /^Принтер держал эту этикетку и теперь готов: она должна была напечататься\. Посмотрите на принтер/);
    assert.doesNotMatch(reason, /ждёт в принтере/);
    assert.equal(await queue.locator('[data-role="packPrinter"] [data-testid="printer-state"]').innerText(), 'Готов');
    await screenshot(page, 'queue-held-freed');
    await card.locator('[data-action="retry"]').click();
    const asked = page.getByRole('dialog');
    assert.equal(await asked.locator('#retry-title').innerText(), 'Повторить задание с неизвестным результатом?');
    assert.match(await asked.innerText(), /теперь готов: она должна была напечататься/);
    assert.doesNotMatch(await asked.innerText(), /Этикетка ждёт в принтере/);
    await asked.getByRole('button', { name: 'Назад' }).click();
    await asked.waitFor({ state: 'detached' });

    // Back on the weighing screen the chip still shows the pause it last heard: Повтор asks about
    // the held label, and its open question follows once the chip's own poll hears ready.
    const sent = printer.connections.length;
    await page.click('[data-tab-id="weighing"]');
    await screen.locator('[data-testid="reprint"]').click();
    const question = page.locator('[data-testid="reprint-unconfirmed"]');
    await question.waitFor();
    await question.and(page.locator('[data-question="ask-released"]')).waitFor();
    await screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    assert.match(await question.innerText(), /Принтер держал эту этикетку и теперь готов: она должна была напечататься\. Посмотрите на принтер\./);
    assert.doesNotMatch(await question.innerText(), /ждёт в принтере/);
    await question.locator('[data-testid="reprint-cancel"]').click();
    await question.waitFor({ state: 'detached' });
    assert.equal(printer.connections.length, sent, 'nothing went to the printer while the operator was asked');
  });

  it('says on the card of a role with no printer that none is set up, before and after the check', async () => {
    await page.click('[data-tab-id="printQueue"]');
    const queue = page.locator('[data-page="printQueue"]');
    const state = (role) => queue.locator(`[data-role="${role}"] [data-testid="printer-state"]`);
    const line = (role) => queue.locator(`[data-role="${role}"] [data-testid="printer-line"]`);
    for (const role of ['boxPrinter', 'palletPrinter']) await state(role).filter({ hasText: 'Принтер не настроен' }).waitFor();
    const check = queue.getByRole('button', { name: 'Проверить принтеры' });
    await check.click();
    await queue.locator('[data-role="packPrinter"] [data-testid="printer-state"]', { hasText: 'Готов' }).waitFor();
    await check.and(page.locator(':enabled')).waitFor();
    for (const role of ['boxPrinter', 'palletPrinter']) {
      assert.equal(await state(role).innerText(), 'Принтер не настроен', role);
      assert.equal(await line(role).innerText(), 'Принтер для этих этикеток не задан: укажите его в Настройках.', role);
    }
    assert.doesNotMatch(await queue.locator('[data-role]').allInnerTexts().then((texts) => texts.join('\n')), /Нажмите «Проверить принтеры»/);
    await screenshot(page, 'queue-printers-unset');
  });
});
