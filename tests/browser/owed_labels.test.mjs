// A label is the station's debt from the commit that records its pack or closes its box: against
// the real program with a synchronised station (boxes of three with a box label), a loopback A&D
// scale, a pack printer and a box printer of their own, whatever separates the working page from
// the station's answer between the record and its label (another page taking the work over at
// that instant, a reload, the page killed, its answer lost and the record sent again, the station
// killed and then stopped again before anyone printed) leaves each label printed once in the end,
// at its own printer, or listed on the working page at once, and never printed twice: for a pack,
// and for the record that fills a box. The page's record call reaches the station and its answer
// is held (Playwright's route), which is what a lost or unheard answer is. Повтор of a box label
// tapped twice makes one copy, at the box printer. The printers' bytes and the station's database
// are checked, not only the screen.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query, useLoopbackDevices } from './support/backend.mjs';
import { holdPort, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { endAll, prepareBoxLine } from './support/line_suite.mjs';

const BOX_LIMIT = 3;
const RECORD = '**/ipc/desktop_record_pack';

describe('labels the station owes when the page is cut off from its answer', () => {
  let station;
  let browser;
  let packPrinter;
  let boxPrinter;
  let scale;
  const contexts = [];
  let kg = 0.5;

  const screenOf = (page) => page.locator('[data-testid="weighing-page"]');
  const overlayOf = (page) => page.locator('[data-testid="work-elsewhere"]');
  const labelsOf = (printer, text) => printer.jobs.filter((job) => job.toString('latin1').includes(text)).length;
  const packLabels = (pack) => labelsOf(packPrinter, `PACK ${pack.number}`);
  const boxLabels = (box) => labelsOf(boxPrinter, `BOX ${box.number} `);
  const settled = async (key) => (await query(station, `SELECT settled FROM due_labels WHERE label_key = '${key}'`))[0]?.settled ?? 'none';
  const accepted = async (key) => (await query(station, `SELECT 1 FROM printer_delivery_jobs WHERE idempotency_key = '${key}' AND state = 'accepted'`)).length > 0;
  const jobsOf = async (key) => (await query(station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key = '${key}'`))[0].n;
  const newestPack = async () => (await query(station, 'SELECT p.id, p.number, p.box_id, b.number AS box_number, b.status AS box_status FROM pack p JOIN boxes b ON b.id = p.box_id ORDER BY p.id DESC LIMIT 1'))[0];
  const packCount = async () => (await query(station, 'SELECT COUNT(*) AS n FROM pack'))[0].n;
  const inOpenBox = async () => (await query(station, "SELECT COUNT(*) AS n FROM pack p JOIN boxes b ON b.id = p.box_id WHERE b.status = 'Open' AND p.status != 'Deleted'"))[0].n;

  async function open() {
    const { page, context } = await openPage(browser, station.pageUrl());
    contexts.push(context);
    await page.getByRole('button', { name: 'Продолжить без оператора' }).click();
    await works(page);
    return page;
  }
  async function works(page) {
    await screenOf(page).locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await overlayOf(page).waitFor({ state: 'detached' });
  }
  const watches = (page) => overlayOf(page).filter({ hasText: 'Станция работает в другом окне' }).waitFor();

  async function closeAlerts(page) {
    const alert = page.locator('[data-testid="station-alert"]');
    while ((await alert.count()) > 0) {
      await page.getByRole('dialog').filter({ has: alert }).getByRole('button').first().click();
      await alert.first().waitFor({ state: 'detached' }).catch(() => {});
    }
  }

  /** The next item on the pan of `page`, after an empty pan: answers once the station recorded it. */
  async function putOn(page) {
    const before = await packCount();
    scale.set(0);
    await screenOf(page).locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    kg = Math.round((kg + 0.037) * 1000) / 1000;
    scale.set(kg);
    await waitUntil(async () => (await packCount()) === before + 1, 'the pack record');
    return newestPack();
  }

  /** An item labelled on the page's own road, its label accepted. */
  async function putLabelled(page) {
    const pack = await putOn(page);
    await waitUntil(() => packLabels(pack) === 1, `the label of pack ${pack.number}`);
    await waitUntil(() => accepted(`record-pack:${pack.id}`), `the label of pack ${pack.number} accepted`);
    return pack;
  }

  /** Items until the open box holds `n` packs (none open counts as empty). */
  async function fillTo(page, n) {
    while ((await inOpenBox()) !== n) await putLabelled(page);
    await closeAlerts(page);
  }

  /**
   * The page's next record reaches the station and its answer is held: `reached` answers the route
   * and the station's response, to be let through, lost, or never heard.
   */
  async function holdNextRecord(page) {
    let reach;
    const reached = new Promise((resolve) => (reach = resolve));
    await page.route(RECORD, async (route) => reach({ route, response: await route.fetch() }), { times: 1 });
    return { reached };
  }

  /** An item whose record's answer `page` does not get (yet): answers its pack and the hold. */
  async function putHeld(page) {
    const { reached } = await holdNextRecord(page);
    const pack = await putOn(page);
    return { pack, ...(await reached) };
  }

  /** The pack's label, and its box's when it filled it, printed once each at its own printer. */
  async function labelledOnce(pack, { filled, what }) {
    await waitUntil(() => packLabels(pack) >= 1, `${what}: the pack's label at the printer`);
    if (filled) await waitUntil(() => boxLabels({ number: pack.box_number }) >= 1, `${what}: the box's label at the box printer`);
    // Once a printer accepted it, "once" is final; the station owes it no more from then on.
    await waitUntil(() => accepted(`record-pack:${pack.id}`), `${what}: the pack's label accepted`);
    assert.equal(await jobsOf(`record-pack:${pack.id}`), 1, `${what}: one job of the pack's label`);
    assert.equal(packLabels(pack), 1, `${what}: one pack label at the pack printer`);
    assert.equal(await settled(`record-pack:${pack.id}`), 'printed', `${what}: the pack's label owed no more`);
    if (!filled) return;
    assert.equal(pack.box_status, 'Closed', `${what}: the record closed its box`);
    const box = { id: pack.box_id, number: pack.box_number };
    await waitUntil(() => accepted(`record-box:${box.id}`), `${what}: the box's label accepted`);
    assert.equal(await jobsOf(`record-box:${box.id}`), 1, `${what}: one job of the box's label`);
    assert.equal(boxLabels(box), 1, `${what}: one box label at the box printer`);
    assert.equal(labelsOf(packPrinter, 'BOX '), 0, `${what}: no box label at the pack printer`);
    assert.equal(await settled(`record-box:${box.id}`), 'printed', `${what}: the box's label owed no more`);
  }

  before(async () => {
    [station, browser, packPrinter, boxPrinter, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startLoopbackPrinter(), startTcpScale()]);
    await prepareBoxLine(station, BOX_LIMIT, { printer: packPrinter, boxPrinter, scale });
  });

  after(() => endAll({ contexts, browsers: [browser], station, peers: [packPrinter, boxPrinter, scale] }));

  let older;
  let newer;

  /**
   * A working page `newer` (and, with `both`, an open page `older` watching): each case starts
   * from there whatever the case before it left.
   */
  async function ready({ both = false } = {}) {
    const live = (page) => page && !page.isClosed();
    if (both && !live(older)) {
      older = await open();
      if (live(newer)) await watches(newer);
    }
    if (!live(newer)) newer = await open();
    if ((await overlayOf(newer).count()) > 0) await overlayOf(newer).getByRole('button', { name: 'Работать в этом окне' }).click();
    await works(newer);
    if (both) await watches(older);
    await closeAlerts(newer);
  }

  it('prints once what the working page recorded when another page takes the work over before its label', async () => {
    for (const filled of [false, true]) {
      await ready({ both: true });
      await fillTo(newer, filled ? BOX_LIMIT - 1 : 0);
      const what = filled ? 'take-over, the record filling its box' : 'take-over, a pack';
      const { pack, route, response } = await putHeld(newer);
      // The other page takes the work at that instant; only then does the first hear its answer
      // and send its label, which the station refuses.
      await overlayOf(older).getByRole('button', { name: 'Работать в этом окне' }).click();
      await works(older);
      await watches(newer);
      const lateSend = newer.waitForResponse((r) => /desktop_printer_(generate_and_send|send_)/.test(r.url()));
      await route.fulfill({ response });
      await lateSend;
      await labelledOnce(await newestPack(), { filled, what });
      assert.equal(pack.id, (await newestPack()).id, `${what}: one pack`);
      await closeAlerts(older);
    }
  });

  it('prints once what the page recorded before it was reloaded', async () => {
    for (const filled of [false, true]) {
      await ready();
      await fillTo(newer, filled ? BOX_LIMIT - 1 : 0);
      const what = filled ? 'reload, the record filling its box' : 'reload, a pack';
      await putHeld(newer);
      // Its answer is never heard: the page reloads and works on (its operator goes on without
      // logging in, as before).
      await newer.reload();
      await newer.getByRole('button', { name: 'Продолжить без оператора' }).click();
      await works(newer);
      await labelledOnce(await newestPack(), { filled, what });
      await closeAlerts(newer);
    }
  });

  it('prints once on the page that takes over what a killed page recorded', async () => {
    for (const filled of [false, true]) {
      await ready({ both: true });
      await fillTo(newer, filled ? BOX_LIMIT - 1 : 0);
      const what = filled ? 'killed page, the record filling its box' : 'killed page, a pack';
      await putHeld(newer);
      await newer.context().close();
      // The page still open takes the work by itself and prints what the killed one owed.
      await works(older);
      await labelledOnce(await newestPack(), { filled, what });
      await closeAlerts(older);
      // A new page works the next case; the one that took over watches.
      newer = await open();
    }
  });

  it('prints once, and names the stored pack, when the answer was lost and the record is sent again', async () => {
    for (const filled of [false, true]) {
      await ready();
      await fillTo(newer, filled ? BOX_LIMIT - 1 : 0);
      const what = filled ? 'lost answer, the record filling its box' : 'lost answer, a pack';
      const { pack, route } = await putHeld(newer);
      await route.abort('connectionreset');
      // The page prints what its lost record left owed as soon as its own print ended.
      await labelledOnce(await newestPack(), { filled, what });
      await closeAlerts(newer);
      // The operator presses again on the same item: the station answers the first record, no
      // second pack, no second label, and the line names the stored pack.
      const resent = newer.waitForResponse((r) => r.url().includes('/ipc/desktop_record_pack'));
      await screenOf(newer).locator('[data-testid="print"]').click();
      const answer = await (await resent).json();
      assert.equal(answer.value.packId, pack.id, `${what}: the resent record is answered with the first`);
      assert.equal(answer.value.packNumber, pack.number, `${what}: the answer carries the stored number`);
      await screenOf(newer).locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
      await closeAlerts(newer);
      assert.equal((await newestPack()).id, pack.id, `${what}: no second pack`);
      await labelledOnce(await newestPack(), { filled, what: `${what}, sent again` });
    }
    await screenshot(newer, 'owed-labels-resent');
  });

  it('lists at once, and prints once from the list, what the working page recorded before the station was killed and then stopped again', async () => {
    for (const filled of [false, true]) {
      await ready();
      await fillTo(newer, filled ? BOX_LIMIT - 1 : 0);
      const what = filled ? 'killed station, the record filling its box' : 'killed station, a pack';
      const { pack } = await putHeld(newer);
      for (const context of contexts.splice(0)) await context.close().catch(() => {});
      await station.crashAndRestart();
      newer = await open();
      const rowsOf = (page) => screenOf(page).locator('[data-testid="unlabelled-pack"]');
      let rows = rowsOf(newer);
      const packRowOf = (list) => list.filter({ hasText: `№${pack.number} ·` });
      const boxRowOf = (list) => list.filter({ hasText: `Короб №${pack.box_number} закрыт без этикетки` });
      let packRow = packRowOf(rows);
      await packRow.waitFor();
      // Listed as what a stopped station left: the heading says it, or each row beside others.
      assert.match(await screenOf(newer).locator('[data-testid="unlabelled-packs"]').innerText(), /станция была остановлена/);
      let boxRow = boxRowOf(rows);
      if (filled) {
        await boxRow.waitFor();
        assert.equal((await boxRow.locator('[data-testid="unlabelled-pack-reason"]').innerText()).trim(), `Этикетка короба №${pack.box_number} могла не дойти до принтера: станция была остановлена`);
      }
      await screenshot(newer, `owed-labels-after-a-kill${filled ? '-box' : ''}`);
      // A second stop before anyone answered, a clean one this time: the same rows stand after it,
      // and nothing of an earlier run is printed unasked (the item may have left the line).
      const listed = await rows.count();
      const reasons = async () => (await rows.locator('[data-testid="unlabelled-pack-reason"]').allInnerTexts()).map((text) => text.trim());
      const reasonsBefore = await reasons();
      for (const context of contexts.splice(0)) await context.close().catch(() => {});
      await station.restart();
      newer = await open();
      rows = rowsOf(newer);
      packRow = packRowOf(rows);
      boxRow = boxRowOf(rows);
      await packRow.waitFor();
      if (filled) await boxRow.waitFor();
      assert.equal(await rows.count(), listed, `${what}: the same rows after a second stop`);
      assert.deepEqual(await reasons(), reasonsBefore, `${what}: the same words after a second stop`);
      assert.equal(await jobsOf(`record-pack:${pack.id}`), 0, `${what}: nothing printed by itself`);
      if (filled) assert.equal(await jobsOf(`record-box:${pack.box_id}`), 0, `${what}: no box label printed by itself`);
      await packRow.getByRole('button', { name: 'Печать' }).click();
      await packRow.waitFor({ state: 'detached' });
      if (filled) {
        await boxRow.getByRole('button', { name: 'Печать' }).click();
        await boxRow.waitFor({ state: 'detached' });
      }
      await labelledOnce(await newestPack(), { filled, what });
      assert.equal(await rows.count(), 0, `${what}: nothing left on the list`);
    }
  });

  it('makes one copy of a box label for a double tap on Повтор, at the box printer', async () => {
    await ready();
    await fillTo(newer, 0);
    await putLabelled(newer);
    const box = await newestPack().then((pack) => ({ id: pack.box_id, number: pack.box_number }));
    await screenOf(newer).locator('[data-testid="close-box"]').click();
    await waitUntil(() => boxLabels(box) === 1, 'the closed box labelled');
    await closeAlerts(newer);
    await screenOf(newer).locator('[data-testid="last-printed"]', { hasText: `короб №${box.number}` }).waitFor();
    assert.equal(boxLabels(box), 1);
    const packJobs = packPrinter.jobs.length;
    await screenOf(newer).locator('[data-testid="reprint"]').dblclick();
    await waitUntil(() => boxLabels(box) > 1, 'the repeat at the box printer');
    await screenOf(newer).locator('[data-testid="reprint"]:enabled').waitFor();
    const [{ n }] = await query(station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-box-repeat:${box.id}:%'`);
    assert.equal(n, 1, 'one repeat job for the double tap');
    assert.equal(boxLabels(box), 2, 'one copy for the double tap');
    assert.equal(packPrinter.jobs.length, packJobs, 'nothing at the pack printer');
  });

  it('prints a pack label that failed once at the pack printer set since, from Повтор', async () => {
    await ready();
    await fillTo(newer, 0);
    const dead = await holdPort();
    const mended = await startLoopbackPrinter();
    try {
      await useLoopbackDevices(station, { printer: dead, boxPrinter, scale });
      const pack = await putOn(newer);
      await waitUntil(async () => (await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`))[0]?.state === 'failed', 'the pack label failed');
      await newer.locator('[data-testid="station-alert"]').first().waitFor();
      await closeAlerts(newer);
      await useLoopbackDevices(station, { printer: mended, boxPrinter, scale });
      await screenOf(newer).locator('[data-testid="reprint"]').click();
      await waitUntil(() => labelsOf(mended, `PACK ${pack.number}`) === 1, 'the pack label at the printer set now');
      await waitUntil(() => accepted(`record-pack:${pack.id}`), 'the pack label accepted under its own key');
      await closeAlerts(newer);
      assert.equal(packLabels(pack), 0, 'nothing at the pack printer of before');
      assert.equal(await jobsOf(`record-pack:${pack.id}`), 1, 'the one job of the pack label, sent again');
      assert.equal(await settled(`record-pack:${pack.id}`), 'printed');
    } finally {
      await useLoopbackDevices(station, { printer: packPrinter, boxPrinter, scale });
      await mended.close();
      await dead.release();
    }
  });

  it('draws a failed pack label anew for a pack printer that speaks another language now, from Повтор', async () => {
    await ready();
    await fillTo(newer, 0);
    const dead = await holdPort();
    const mended = await startLoopbackPrinter();
    try {
      await useLoopbackDevices(station, { printer: dead, boxPrinter, scale });
      const pack = await putOn(newer);
      await waitUntil(async () => (await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`))[0]?.state === 'failed', 'the pack label failed');
      await newer.locator('[data-testid="station-alert"]').first().waitFor();
      await closeAlerts(newer);
      // The pack printer set now speaks EPL: the stored ZPL is no label there.
      await useLoopbackDevices(station, { printer: mended, boxPrinter, scale, packProtocol: 'epl' });
      await screenOf(newer).locator('[data-testid="reprint"]').click();
      // The page draws EPL text as a picture: the label is told by its language and its job.
      const [label] = (await mended.waitForJobs(0, 1)).map((job) => job.toString('latin1'));
      await waitUntil(async () => (await query(station, `SELECT 1 FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}' AND state = 'accepted'`)).length === 1, 'the label drawn anew accepted under the pack\'s key');
      assert.doesNotMatch(label, /\^XA|PACK /, 'no ZPL at the EPL printer');
      assert.match(label, /^N\r?$/m, `an EPL label: ${JSON.stringify(label.slice(0, 80))}`);
      assert.equal(await newer.locator('[data-testid="station-alert"]').count(), 0, 'no refusal');
      assert.equal(packLabels(pack), 0, 'nothing at the pack printer of before');
      assert.equal(await jobsOf(`record-pack:${pack.id}`), 2, 'the failed job and the one drawn anew, both under the pack\'s key');
      assert.equal(await settled(`record-pack:${pack.id}`), 'printed');
      const { labels } = await command(station, 'desktop_get_unlabelled_packs');
      assert.ok(!labels.some((row) => row.id === pack.id), 'the pack is owed no more');
    } finally {
      await useLoopbackDevices(station, { printer: packPrinter, boxPrinter, scale });
      await mended.close();
      await dead.release();
    }
  });

  it('prints a box label that failed once at the box printer set since, from Повтор', async () => {
    await ready();
    await fillTo(newer, 0);
    await putLabelled(newer);
    const box = await newestPack().then((pack) => ({ id: pack.box_id, number: pack.box_number }));
    // The box printer set to an address where nothing listens: the box's label fails.
    const dead = await holdPort();
    await useLoopbackDevices(station, { printer: packPrinter, boxPrinter: dead, scale });
    await screenOf(newer).locator('[data-testid="close-box"]').click();
    await waitUntil(async () => (await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-box:${box.id}'`))[0]?.state === 'failed', 'the box label failed');
    await newer.locator('[data-testid="station-alert"]').first().waitFor();
    await closeAlerts(newer);
    // The operator sets the box printer to the one that works.
    const mended = await startLoopbackPrinter();
    try {
      await useLoopbackDevices(station, { printer: packPrinter, boxPrinter: mended, scale });
      await screenOf(newer).locator('[data-testid="reprint"]').click();
      await waitUntil(() => labelsOf(mended, `BOX ${box.number} `) === 1, 'the box label at the printer set now');
      await waitUntil(() => accepted(`record-box:${box.id}`), 'the box label accepted under its own key');
      await closeAlerts(newer);
      assert.equal(boxLabels(box), 0, 'nothing at the box printer of before');
      assert.equal(await jobsOf(`record-box:${box.id}`), 2, 'the failed job and the one that printed, both under the box\'s key');
      assert.equal(await settled(`record-box:${box.id}`), 'printed');
      // Printed once, a further Повтор is a repeat of that label, at the printer it went to.
      assert.equal(labelsOf(mended, `BOX ${box.number} `), 1);
    } finally {
      await useLoopbackDevices(station, { printer: packPrinter, boxPrinter, scale });
      await mended.close();
      await dead.release();
    }
  });
});
