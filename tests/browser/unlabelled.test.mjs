// Packs recorded while their label never reached the print queue (the station went down in
// between) are shown on the weighing screen after the start: the operator prints one, which
// goes to the printer under the pack's own duplicate guard, and removes another; nothing is
// printed before the operator asks.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query, zplPrinter } from './support/backend.mjs';
import { holdPort, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { screenshot, stationSuite } from './support/station.mjs';

/** Records packs of product 2 as the page records them, with no label job after them; answers their ids by number. */
async function recordPacks(station, numbers) {
  const ids = {};
  for (const number of numbers) {
    const recorded = await command(station, 'desktop_record_pack', {
      payload: { number, box_number: '1', nomenclature_id: 2, weight_netto: 0.75, weight_brutto: 0.8, barcode_value: `BC-${number}` },
    });
    ids[number] = recorded.packId;
  }
  return ids;
}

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
    await recordPacks(station, ['U-1', 'U-2']);
    await station.crashAndRestart();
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
    // In the smallest window the station supports, the list scrolls in what the screen leaves
    // it: the weight and the buttons that print and repeat a label stay on screen.
    await page.setViewportSize({ width: 1024, height: 600 });
    const inSight = (id) =>
      page.evaluate((testId) => {
        // Seen: inside the window and not under anything else at its centre.
        const element = document.querySelector(`[data-testid="${testId}"]`);
        const box = element?.getBoundingClientRect();
        if (!box || box.top < 0 || box.bottom > window.innerHeight) return false;
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return hit !== null && element.contains(hit);
      }, id);
    for (const id of ['weight-gross', 'print', 'reprint', 'close-box', 'unlabelled-pack']) {
      await waitUntil(() => inSight(id), `${id} in sight in a 1024×600 window`);
    }
    await screenshot(page, 'unlabelled-packs-1024x600');
    await page.setViewportSize({ width: 1366, height: 860 });

    await rows.filter({ hasText: '№U-2' }).getByRole('button', { name: 'Печать' }).click();
    const [label] = await printer.waitForJobs(0, 1);
    assert.match(label.toString('latin1'), /BC-U-2/);
    await waitUntil(async () => (await rows.count()) === 1, 'the printed pack leaves the notice');
    const [pack] = await query(station, "SELECT id FROM pack WHERE number = 'U-2'");
    const jobs = await query(station, `SELECT idempotency_key FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
    assert.equal(jobs.length, 1);

    await rows.getByRole('button', { name: 'Убрать' }).click();
    await notice.waitFor({ state: 'detached' });
    assert.deepEqual(await command(station, 'desktop_get_unlabelled_packs'), { labels: [], total: 0 });
    assert.equal(printer.jobs.length, 1);
  });
});

// A station that owes more labels than the list reads at once (a printer off for a shift) shows
// the newest page of them and says how many more wait; the operator reaches them with a press,
// and a label settled from the list leaves the count.
describe('more owed labels than the list shows at once', () => {
  const suite = stationSuite();
  let station;
  let printer;
  let scale;
  let page;
  let context;
  const OWED = 201;
  let ids;

  before(async () => {
    station = suite.station;
    [printer, scale] = await Promise.all([startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
    ids = await recordPacks(station, Array.from({ length: OWED }, (_, i) => `M-${i + 1}`));
    await station.crashAndRestart();
    ({ page, context } = await suite.openStationPage());
  });

  after(async () => {
    await context?.close();
    await printer?.close();
    await scale?.close();
  });

  it('shows the newest, counts the older ones, and reaches them', async () => {
    const notice = page.locator('[data-testid="unlabelled-packs"]');
    const rows = notice.locator('[data-testid="unlabelled-pack"]');
    const more = notice.locator('[data-testid="unlabelled-more"]');
    await waitUntil(async () => (await rows.count()) === 200, 'the newest 200 on the list');
    assert.equal((await more.locator('span').innerText()).trim(), 'Показаны последние 200 из 201. Более ранних, тоже без этикетки: 1.');
    assert.equal(await rows.filter({ hasText: '№M-1 ·' }).count(), 0, 'the oldest waits unseen');
    await screenshot(page, 'unlabelled-more');
    await more.getByRole('button', { name: 'Показать ещё 1' }).click();
    await waitUntil(async () => (await rows.count()) === OWED, 'every owed label on the list');
    await more.waitFor({ state: 'detached' });
    // The oldest, printed from the list: once, and the count follows.
    await rows.filter({ hasText: '№M-1 ·' }).getByRole('button', { name: 'Печать' }).click();
    const [label] = await printer.waitForJobs(0, 1);
    assert.match(label.toString('latin1'), /BC-M-1\b/);
    await waitUntil(async () => (await rows.count()) === OWED - 1, 'the printed pack leaves the list');
    const { labels, total } = await command(station, 'desktop_get_unlabelled_packs');
    assert.equal(total, OWED - 1);
    assert.equal(labels.length, 200);
    assert.ok(!labels.some((row) => row.id === ids['M-1']));
    assert.equal(printer.jobs.length, 1, 'nothing else printed');
  });
});

// The native station prints into the same data folder under its own key, "native-pack:<id>":
// its packs have their label, so the list leaves them out, and printing one of them from the
// web view is refused before anything reaches the printer.
describe('packs the native station labelled on the same data folder', () => {
  const suite = stationSuite();
  let station;
  let printer;
  let scale;
  let page;
  let context;
  const ids = {};

  before(async () => {
    station = suite.station;
    [printer, scale] = await Promise.all([startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
    Object.assign(ids, await recordPacks(station, ['N-1', 'N-2', 'W-3']));
    // The native station's label jobs for its two packs, under its own key (one printed, one
    // that the printer may have taken).
    for (const number of ['N-1', 'N-2']) {
      const config = { ...zplPrinter('native', 'Native pack printer', printer.port), jobIdempotencyKey: `native-pack:${ids[number]}` };
      await command(station, 'desktop_printer_send_raw', { payload: { config, dataBase64: Buffer.from(`^XA^FD${number}^FS^XZ`).toString('base64') } });
    }
    await printer.waitForJobs(0, 2);
    await station.crashAndRestart();
    ({ page, context } = await suite.openStationPage());
  });

  after(async () => {
    await context?.close();
    await printer?.close();
    await scale?.close();
  });

  it('lists only the pack no station labelled, and refuses a web label for a native pack', async () => {
    const rows = page.locator('[data-testid="unlabelled-packs"] [data-testid="unlabelled-pack"]');
    await waitUntil(async () => (await rows.count()) === 1, 'one pack on the notice');
    assert.match(await rows.innerText(), /№W-3/);
    assert.deepEqual((await command(station, 'desktop_get_unlabelled_packs')).labels.map((pack) => pack.number), ['W-3']);

    // The web road's guard for a native pack: refused, nothing at the printer.
    const refused = await fetch(`${station.baseUrl}ipc/desktop_printer_send_raw`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': station.token },
      body: JSON.stringify({
        payload: { config: { ...zplPrinter('pack', 'Pack printer', printer.port), jobIdempotencyKey: `record-pack:${ids['N-1']}` }, dataBase64: Buffer.from('^XA^FDagain^FS^XZ').toString('base64') },
      }),
    }).then((response) => response.json());
    assert.equal(refused.ok, false);
    assert.equal(refused.delivery, undefined, 'not sent: no label may be on paper');
    assert.match(refused.error, new RegExp(`pack ${ids['N-1']} already has a label job of the native station`));
    assert.deepEqual(await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${ids['N-1']}'`), []);
    assert.equal(printer.jobs.length, 2);

    // The native pack labels are named by their pack in the print queue.
    await page.click('[data-tab-id="printQueue"]');
    await page.click('[data-filter="all"]');
    for (const number of ['N-1', 'N-2']) {
      await page.locator('[data-page="printQueue"] [data-testid="job-pack"]', { hasText: `Упаковка №${number} · ` }).waitFor();
    }
  });
});

// After a restart every pack whose label did not go out stands on the list with its true
// reason, in the page's language with the raw cause beneath: a label job that failed at a
// printer refusing the connection, a refused template, and a pack that never got a label job
// (the station was stopped); the heading fits the mixed reasons.
describe('packs whose label did not go out, each with its reason', () => {
  const suite = stationSuite();
  let station;
  let printer;
  let scale;
  let refusing;
  let page;
  let context;
  const ids = {};
  const template = 'шаблон этикетки #3, товар «Треска»: table t1 takes more drawing than one label may cost';
  let jobCause;

  before(async () => {
    station = suite.station;
    [printer, scale] = await Promise.all([startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
    Object.assign(ids, await recordPacks(station, ['F-1', 'T-1', 'N-1']));
    // A printer that refuses the connection: the job is stored failed, nothing was sent. Its
    // port stays held, so no other test's listener takes the label meanwhile.
    refusing = await holdPort();
    const refusingPort = refusing.port;
    const config = { ...zplPrinter('pack', 'Pack printer', refusingPort), jobIdempotencyKey: `record-pack:${ids['F-1']}` };
    await assert.rejects(command(station, 'desktop_printer_send_raw', { payload: { config, dataBase64: Buffer.from('^XA^FDF-1^FS^XZ').toString('base64') } }));
    [{ last_error: jobCause }] = await query(station, `SELECT last_error FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${ids['F-1']}' AND state = 'failed'`);
    await command(station, 'desktop_note_pack_label_refusal', { payload: { packId: ids['T-1'], reason: template } });
    await station.crashAndRestart();
  });

  after(async () => {
    await context?.close();
    await printer?.close();
    await scale?.close();
    await refusing?.release();
  });

  const TEXT = {
    ru: {
      heading: 'Эти упаковки записаны, но этикетка у них не напечатана: причина указана у каждой. Напечатайте этикетку или уберите упаковку из списка.',
      failed: 'Этикетка упаковки №F-1 не напечатана: принтер не принимает соединение',
      detail: 'Подробности',
      template: 'Этикетка упаковки №T-1 не напечатана: шаблон этикетки #3 (товар «Треска») нельзя напечатать',
      stopped: 'Этикетка упаковки №N-1 могла не дойти до принтера: станция была остановлена',
    },
    en: {
      heading: 'These packs were recorded, but their label was not printed: the reason stands with each. Print the label or remove the pack from the list.',
      failed: 'The label of pack №F-1 was not printed: the printer does not accept the connection',
      detail: 'Details',
      template: 'The label of pack №T-1 was not printed: label template #3 (product «Треска») cannot be printed',
      stopped: 'The label of pack №N-1 may not have reached the printer: the station was stopped',
    },
  };

  for (const lang of ['ru', 'en']) {
    it(`shows each reason in ${lang}`, async () => {
      await command(station, 'desktop_set_language', { payload: { language: lang } });
      await context?.close();
      ({ page, context } = await suite.openStationPage());
      const notice = page.locator('[data-testid="unlabelled-packs"]');
      const rows = notice.locator('[data-testid="unlabelled-pack"]');
      await waitUntil(async () => (await rows.count()) === 3, 'three packs on the list');
      const text = TEXT[lang];
      assert.equal((await notice.locator('p').first().innerText()).trim(), text.heading);
      const reasonOf = (number) => rows.filter({ hasText: `№${number} ·` }).locator('[data-testid="unlabelled-pack-reason"]');
      const failed = reasonOf('F-1');
      assert.equal((await failed.evaluate((el) => el.firstChild.textContent)).trim(), text.failed);
      assert.equal((await failed.locator('[data-testid="unlabelled-pack-cause"]').innerText()).trim(), `${text.detail}: ${jobCause}`);
      assert.match((await reasonOf('T-1').innerText()).trim(), new RegExp(`^${text.template.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
      assert.equal((await reasonOf('N-1').innerText()).trim(), text.stopped);
      await screenshot(page, `unlabelled-reasons-${lang}`);
      assert.equal(printer.jobs.length, 0);
    });
  }
});

// The page records a pack, then asks for its label: a reload a moment after the record leaves the
// pack's label owed with no job. Against the real program with a loopback scale and a loopback
// printer (ZPL, then EPL drawn by the page), the page is reloaded 0, 5, 10 and 20 ms after each
// pack's record came back: the station owes the label from the record on, and the reloaded page
// prints it by itself under the pack's key, or the page's own road did before the reload; either
// way once, and a labelled pack is never listed. A label counts as printed once the station
// accepted it (its printer's answer behind the label), which comes after the printer has the
// bytes: that is waited for, not read at once.
describe('packs whose page was reloaded before their label was sent', () => {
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
    ({ page, context } = await suite.openStationPage());
  });

  after(async () => {
    await context?.close();
    await printer?.close();
    await scale?.close();
  });

  const weighing = () => page.locator('[data-testid="weighing-page"]');
  async function weighs(kg) {
    const screen = weighing();
    await screen.locator('[data-testid="product"]', { hasText: 'Колбаса Докторская' }).waitFor();
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    scale.set(kg);
    await screen.locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor({ timeout: 20_000 });
  }
  const jobs = (id) => query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${id}'`);

  it('labels every pack once, ZPL and EPL', async () => {
    const rows = page.locator('[data-testid="unlabelled-packs"] [data-testid="unlabelled-pack"]');
    let kg = 0.61;
    const packs = [];
    for (const protocol of ['zpl', 'epl']) {
      await command(station, 'desktop_save_printer_config', {
        payload: { packPrinter: { ...zplPrinter('pack', 'Pack printer', printer.port), protocol }, autoPrintOnStable: true, serverIp: '', language: 'ru' },
      });
      await page.reload();
      for (const delayMs of [0, 5, 10, 20]) {
        await weighs(0);
        const recorded = page.waitForResponse((response) => response.url().includes('/ipc/desktop_record_pack'));
        scale.set(kg);
        await recorded;
        await new Promise((resolve) => setTimeout(resolve, delayMs));
        await page.reload();
        const [pack] = await query(station, 'SELECT id, number FROM pack ORDER BY id DESC LIMIT 1');
        packs.push(pack);
        const what = `pack ${pack.number} (${protocol}, ${delayMs} ms)`;
        await waitUntil(async () => (await jobs(pack.id)).some((job) => job.state === 'accepted'), `${what} labelled`);
        assert.deepEqual(await jobs(pack.id), [{ state: 'accepted' }], `${what}: one label job`);
        // A labelled pack is owed no more, and is not on the list the reloaded page read.
        assert.deepEqual(await query(station, `SELECT settled FROM due_labels WHERE label_key = 'record-pack:${pack.id}'`), [{ settled: 'printed' }]);
        await weighing().locator('[data-testid="product"]').waitFor();
        assert.deepEqual((await command(station, 'desktop_get_unlabelled_packs')).labels.map((p) => p.number), [], what);
        // A label the reloaded page printed by itself leaves its list once that print answered.
        await waitUntil(async () => (await rows.count()) === 0, `${what}: off the page's list`);
        kg += 0.01;
      }
    }
    // One label per pack, nothing printed twice.
    const [{ count }] = await query(station, 'SELECT COUNT(*) AS count FROM pack');
    assert.equal(count, 8);
    await waitUntil(() => printer.jobs.length === 8, `eight labels (${packs.map((pack) => pack.number).join(', ')})`);
  });
});
