// Every word the web station says about a label's fate is the ledger's, against the real program
// with a synchronised station (boxes of three with a box label), a loopback A&D scale, a pack
// printer armed per connection (refusing, paused or printing) and a box printer of its own. A
// label its own job did not print but Повтор did is printed after a reload and on the page that
// takes the work over: nothing says it is unprinted, and a further Повтор asks as a second copy.
// The print queue's "Отменить" of an owed label asks in words whether the item stays without a
// label, and until it is so declined the label stays owed and listed. A label printed into a
// paused printer is told as held in the alert and on the list alike, and once the printer is
// ready again as one that should have come out, never as one that may be on paper. A box closed
// with no box printer set is listed with that cause. The page reads the owed list when it
// changed, not at every pack: the station's printers and database are checked, not only the
// screen.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, pastRepeatWindow, query, useLoopbackDevices, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startLoopbackPrinter, startTcpScale, waitUntil, ZPL_PAUSED_STATUS, ZPL_READY_STATUS } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { endAll, prepareBoxLine } from './support/line_suite.mjs';

const BOX_LIMIT = 3;
// No fail-fast hold after a refused connection: the printer listens again at once.
const NO_HOLD = { MORVENKAST_PRINTER_FAIL_FAST_MS: '0' };

describe("the words about a label's fate", () => {
  let station;
  let browser;
  let printer;
  let boxPrinter;
  let scale;
  const contexts = [];
  let kg = 0.4;

  const screenOf = (page) => page.locator('[data-testid="weighing-page"]');
  const overlayOf = (page) => page.locator('[data-testid="work-elsewhere"]');
  const alertOf = (page) => page.locator('[data-testid="station-alert"]');
  /** How the ledger holds the label: null while owed, "printed", "declined" or "deleted" once settled. */
  const settled = async (key) => (await query(station, `SELECT settled FROM due_labels WHERE label_key = '${key}'`))[0].settled;
  const jobOf = async (key) => (await query(station, `SELECT job_id, state FROM printer_delivery_jobs WHERE idempotency_key = '${key}' ORDER BY id DESC LIMIT 1`))[0];
  const packCount = async () => (await query(station, 'SELECT COUNT(*) AS n FROM pack'))[0].n;
  const newestPack = async () => (await query(station, 'SELECT p.id, p.number, p.box_id, b.number AS box_number FROM pack p JOIN boxes b ON b.id = p.box_id ORDER BY p.id DESC LIMIT 1'))[0];
  const inOpenBox = async () => (await query(station, "SELECT COUNT(*) AS n FROM pack p JOIN boxes b ON b.id = p.box_id WHERE b.status = 'Open' AND p.status != 'Deleted'"))[0].n;
  const owedRows = (page) => screenOf(page).locator('[data-testid="unlabelled-pack"]');

  async function works(page) {
    await screenOf(page).locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await overlayOf(page).waitFor({ state: 'detached' });
  }

  async function open() {
    const { page, context } = await openPage(browser, station.pageUrl());
    contexts.push(context);
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await works(page);
    return page;
  }

  /** The alert's text once shown; the alert is closed. */
  async function alertText(page) {
    await alertOf(page).first().waitFor();
    const text = await alertOf(page).first().innerText();
    await page.getByRole('dialog').filter({ has: alertOf(page).first() }).getByRole('button').first().click();
    await alertOf(page).first().waitFor({ state: 'detached' });
    return text;
  }

  async function closeAlerts(page) {
    while ((await alertOf(page).count()) > 0) {
      await page.getByRole('dialog').filter({ has: alertOf(page).first() }).getByRole('button').first().click();
      await alertOf(page).first().waitFor({ state: 'detached' }).catch(() => {});
    }
  }

  /** The next item on the pan of `page`, after an empty pan: answers once the station recorded it. */
  async function putOn(page) {
    const before = await packCount();
    scale.set(0);
    await screenOf(page).locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    kg = Math.round((kg + 0.023) * 1000) / 1000;
    scale.set(kg);
    await waitUntil(async () => (await packCount()) === before + 1, 'the pack record');
    return newestPack();
  }

  /** An item whose label the refusing pack printer did not take: the alert says so and is closed. */
  async function putRefused(page) {
    await printer.refuse();
    try {
      const pack = await putOn(page);
      assert.match(await alertText(page), new RegExp(`Упаковка №${pack.number} записана, но этикетка не напечатана`));
      assert.equal((await jobOf(`record-pack:${pack.id}`)).state, 'failed');
      return pack;
    } finally {
      await printer.listen();
    }
  }

  /** The working page on its weighing screen, a new one when none works. */
  const pageOf = async () => {
    const live = contexts.flatMap((context) => context.pages()).filter((page) => !page.isClosed());
    for (const page of live) {
      if ((await overlayOf(page).count()) > 0) continue;
      await closeAlerts(page);
      await page.keyboard.press('Escape');
      await page.click('[data-tab-id="weighing"]');
      await works(page);
      return page;
    }
    return open();
  };

  before(async () => {
    [station, browser, printer, boxPrinter, scale] = await Promise.all([startStation({ env: NO_HOLD }), launchBrowser(), startArmedPrinter(), startLoopbackPrinter(), startTcpScale()]);
    await prepareBoxLine(station, BOX_LIMIT, { printer, boxPrinter, scale });
  });

  after(() => endAll({ contexts, browsers: [browser], station, peers: [printer, boxPrinter, scale] }));

  it('tells a label Повтор printed after it failed as printed after a reload and a take-over, and asks before a second copy', async () => {
    const page = await open();
    const pack = await putRefused(page);
    const from = printer.connections.length;
    // Повтор as the alert says: one copy, and the ledger knows it printed.
    await screenOf(page).locator('[data-testid="reprint"]').click();
    await printer.waitForConnections(from, 1);
    await waitUntil(async () => (await settled(`record-pack:${pack.id}`)) === 'printed', 'the label owed no more');

    const named = (p) => screenOf(p).locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
    const asksCopy = async (p) => {
      await screenOf(p).locator('[data-testid="reprint"]').click();
      const question = p.locator('[data-testid="reprint-unconfirmed"]');
      await question.waitFor();
      assert.equal(await question.getAttribute('data-question'), 'ask-copy');
      assert.match(await question.innerText(), /уже напечатана/);
      assert.doesNotMatch(await question.innerText(), /не напечатана|могла/);
      return question;
    };

    // A reload: the line names the label printed, no alert says it is not.
    await page.reload();
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await works(page);
    await named(page);
    assert.equal(await alertOf(page).count(), 0, 'no word of a label not printed after the reload');
    const question = await asksCopy(page);
    await screenshot(page, 'label-fate-reload-asks-copy');
    await question.locator('[data-testid="reprint-cancel"]').click();
    await question.waitFor({ state: 'detached' });
    assert.equal(printer.connections.length, from + 1, 'nothing printed while the operator was asked');

    // Another page takes the work over: the same.
    const other = await open();
    await overlayOf(page).filter({ hasText: 'Станция работает в другом окне' }).waitFor();
    await named(other);
    assert.equal(await alertOf(other).count(), 0, 'no word of a label not printed on the page that took over');
    await pastRepeatWindow(station, pack.id);
    const asked = await asksCopy(other);
    await asked.locator('[data-testid="reprint-anyway"]').click();
    await printer.waitForConnections(from + 1, 1);
    await screenOf(other).locator('[data-testid="reprint"]:enabled').waitFor();
    const [{ n }] = await query(station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pack.id}:%'`);
    assert.equal(n, 2, 'the repeat and the one second copy asked for');
    assert.equal(printer.connections.length, from + 2);
    for (const context of contexts.splice(0)) await context.close();
  });

  it('asks in words before the print queue cancels an owed label, and keeps it owed and listed until so declined', async () => {
    const page = await pageOf();
    await closeAlerts(page);
    const pack = await putRefused(page);
    const key = `record-pack:${pack.id}`;
    const row = owedRows(page).filter({ hasText: `№${pack.number} ·` });
    await row.waitFor();
    const from = printer.connections.length;
    const { job_id: jobId } = await jobOf(key);
    await page.click('[data-tab-id="printQueue"]');
    const card = page.locator(`[data-page="printQueue"] [data-job-id="${jobId}"]`);
    await card.locator('[data-action="cancel"]').click();
    const question = page.locator('[data-testid="cancel-owed"]');
    await question.waitFor();
    const text = await question.innerText();
    assert.match(text, /останется без этикетки/);
    assert.match(text, new RegExp(`Упаковка №${pack.number} · `));
    await screenshot(page, 'label-fate-queue-cancel-asks');
    await question.locator('[data-action="cancel-back"]').click();
    await question.waitFor({ state: 'detached' });
    assert.equal((await jobOf(key)).state, 'failed', 'the job stays as it was');
    assert.equal(await settled(key), null, 'the label stays owed');
    await page.click('[data-tab-id="weighing"]');
    await row.waitFor();

    // Declined in words: the item stays without a label, and off the list.
    await page.click('[data-tab-id="printQueue"]');
    await card.locator('[data-action="cancel"]').click();
    await question.locator('[data-action="cancel-decline"]').click();
    await waitUntil(async () => (await jobOf(key)).state === 'cancelled', 'the job cancelled');
    assert.equal(await settled(key), 'declined');
    await page.click('[data-tab-id="weighing"]');
    await row.waitFor({ state: 'detached' });
    assert.equal(printer.connections.length, from, 'no label printed');
  });

  it('tells an owed label printed into a paused printer as held in the alert and on the list alike, and once the printer is ready as one that should have come out', async () => {
    const page = await pageOf();
    await closeAlerts(page);
    const pack = await putRefused(page);
    const key = `record-pack:${pack.id}`;
    const row = owedRows(page).filter({ hasText: `№${pack.number} ·` });
    await row.waitFor();
    // The printer is back, paused, and the station knows from asking it that it answers.
    printer.answerStatus(ZPL_PAUSED_STATUS);
    const status = await command(station, 'desktop_printer_query_status', { payload: zplPrinter('pack', 'Pack printer', printer.port) });
    assert.equal(status.supportsBidirectionalStatus, true, JSON.stringify(status));
    let told;
    try {
      await row.getByRole('button', { name: 'Печать' }).click();
      told = await alertText(page);
    } catch (error) {
      printer.answerStatus(ZPL_READY_STATUS);
      throw error;
    }
    assert.match(told, /Принтер на паузе\. Этикетка ждёт в принтере и напечатается, когда принтер будет готов/);
    assert.doesNotMatch(told, /могла быть напечатана|не напечатана|не отправлена/);
    assert.equal((await jobOf(key)).state, 'uncertain');
    const reason = row.locator('[data-testid="unlabelled-pack-reason"]');
    await reason.filter({ hasText: `Принтер на паузе: этикетка упаковки №${pack.number} ждёт в принтере` }).waitFor();
    assert.doesNotMatch(await row.innerText(), /могла быть напечатана|не отправлена на принтер|не напечатана/);
    await screenshot(page, 'label-fate-owed-held');

    // The printer is ready again and lets the label out: the chip's poll hears it, and the list
    // says the label should have come out.
    printer.answerStatus(ZPL_READY_STATUS);
    await reason.filter({ hasText: `Принтер держал этикетку упаковки №${pack.number} и теперь готов: она должна была напечататься` }).waitFor();
    assert.doesNotMatch(await row.innerText(), /могла быть напечатана|не отправлена на принтер/);
    await screenshot(page, 'label-fate-owed-released');
    // Looked at the printer: the label is there, the operator takes it off the list.
    await row.getByRole('button', { name: 'Убрать' }).click();
    await row.waitFor({ state: 'detached' });
  });

  it('lists a box closed with no box printer set with that cause, after a reload too', async () => {
    await command(station, 'desktop_save_printer_config', {
      payload: {
        packPrinter: zplPrinter('pack', 'Pack printer', printer.port),
        boxPrinter: { id: 'box', name: 'Box printer', active: false, connection: 'tcp', protocol: 'zpl', ip: '', port: 9100 },
        autoPrintOnStable: true,
        serverIp: '',
        language: 'ru',
      },
    });
    for (const context of contexts.splice(0)) await context.close();
    const page = await open();
    while ((await inOpenBox()) !== BOX_LIMIT - 1) {
      const pack = await putOn(page);
      await waitUntil(async () => (await jobOf(`record-pack:${pack.id}`))?.state === 'accepted', `the label of pack ${pack.number} accepted`);
    }
    await closeAlerts(page);
    const pack = await putOn(page);
    assert.match(await alertText(page), /Принтер для этикетки на короб: принтер не настроен/);
    const row = owedRows(page).filter({ hasText: `Короб №${pack.box_number} закрыт без этикетки` });
    const reason = row.locator('[data-testid="unlabelled-pack-reason"]');
    const causeTold = async () => {
      await reason.filter({ hasText: `Этикетка короба №${pack.box_number} не напечатана: принтер для этих этикеток не задан в Настройках` }).waitFor();
      assert.doesNotMatch(await row.innerText(), /окно, закрывшее короб|Подробности/);
    };
    await causeTold();
    await screenshot(page, 'label-fate-box-without-printer');
    await page.reload();
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await works(page);
    await causeTold();

    // A box printer set, the box's label prints once from the list, at the box printer.
    await useLoopbackDevices(station, { printer, boxPrinter, scale });
    await page.reload();
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await works(page);
    const before = boxPrinter.jobs.length;
    await row.getByRole('button', { name: 'Печать' }).click();
    await row.waitFor({ state: 'detached' });
    const [label] = await boxPrinter.waitForJobs(before, 1);
    assert.match(label.toString('latin1'), new RegExp(`BOX ${pack.box_number} `));
    assert.equal(await settled(`record-box:${pack.box_id}`), 'printed');
  });

  it('reads the owed list when it changed, not at every pack', async () => {
    const PACKS = 2 * BOX_LIMIT;
    for (const context of contexts.splice(0)) await context.close();
    let reads = 0;
    const count = (page) => page.on('request', (request) => request.url().includes('/ipc/desktop_get_unlabelled_packs') && (reads += 1));
    const { page, context } = await openPage(browser, station.pageUrl(), { prepare: count });
    contexts.push(context);
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await works(page);
    // Read as the page opened: what the station owed before it came.
    await waitUntil(() => reads > 0, 'the owed list read as the page opened');
    scale.set(0);
    await screenOf(page).locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    const opened = reads;
    for (let i = 0; i < PACKS; i += 1) {
      const pack = await putOn(page);
      await waitUntil(async () => (await jobOf(`record-pack:${pack.id}`))?.state === 'accepted', `the label of pack ${pack.number} accepted`);
    }
    // Every label printed, every box labelled at its printer; the page's last print has ended.
    await waitUntil(async () => (await query(station, 'SELECT COUNT(*) AS n FROM due_labels WHERE settled IS NULL'))[0].n === 0, 'every label printed');
    await screenOf(page).locator('[data-testid="print"][aria-busy="false"]').waitFor();
    const during = reads - opened;
    assert.ok(during <= 1, `${during} reads of the owed list for ${PACKS} packs whose labels printed`);
  });
});
