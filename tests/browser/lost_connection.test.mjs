// The page's connections to the station lost and back: against the real program with demo data,
// a loopback A&D scale and a loopback ZPL printer. The kernel resets every connection the page's
// browser holds to the station, its event stream among them; the stream reconnects by itself a
// few seconds later. An item put on the pan while the page is away, or just after, is recorded
// once and labelled once, at its own weight, and the page shows that weight; and a blip of the
// working page with an older page open leaves the line where it was: the older page stays
// covered, and the working page records and hears its own labels' failures, told in its words.
// An item lying on the pan as the connections go, lifted while the page is away and followed by
// another, is never the next item's pack: each item gets one pack and one label, or is told as
// lifted without one, and the page records nothing on what it saw before the loss.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, prepareStation, query, zplPrinter } from './support/backend.mjs';
import { cutConnections } from './support/connections.mjs';
import { holdPort, startLoopbackPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, launchOwnBrowser, newStillContext, screenshot, startStation } from './support/station.mjs';
import { endAll } from './support/line_suite.mjs';

const WORKED_ELSEWHERE = 'Станция работает в другом окне';

// The kernel cuts a connection only for a process with CAP_NET_ADMIN: root, as the tests that
// start a private print scheduler need it too; elsewhere these tests are skipped and say why.
const cannotCut = process.getuid?.() === 0 ? false : 'cutting the page\'s connections (ss -K) needs root';

describe('the page\'s connections lost and back', { skip: cannotCut }, () => {
  let station;
  let printer;
  let scale;
  let own; // the browser whose connections are cut
  let other; // a browser beside it, never cut
  const contexts = [];

  before(async () => {
    [station, printer, scale, own, other] = await Promise.all([startStation(), startLoopbackPrinter(), startTcpScale(), launchOwnBrowser(), launchBrowser()]);
    await prepareStation(station, printer, scale);
  });

  after(() => endAll({ contexts, browsers: [own, other], station, peers: [printer, scale] }));

  const port = () => Number(new URL(station.baseUrl).port);
  const screen = (page) => page.locator('[data-testid="weighing-page"]');
  const overlay = (page) => page.locator('[data-testid="work-elsewhere"]');
  const gross = (page) => screen(page).locator('[data-testid="weight-gross"]');
  const livePacks = () => query(station, "SELECT id, number, printf('%.3f', weight_brutto) AS gross FROM pack WHERE status != 'Deleted' ORDER BY id");
  /** The states of the station's print jobs of pack `id`'s own label. */
  const labelJobs = (id) => query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${id}'`).then((rows) => rows.map((row) => row.state));

  async function open(browser) {
    const context = await newStillContext(browser, { viewport: { width: 1366, height: 860 } });
    contexts.push(context);
    const page = await context.newPage();
    await page.goto(station.pageUrl());
    return page;
  }

  /** The page works: its weighing screen follows the scale and nothing covers it. */
  async function works(page) {
    await screen(page).locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await overlay(page).waitFor({ state: 'detached' });
  }

  /** The pan is empty and the page shows it: the next item prints by itself. */
  async function emptyPan(page) {
    scale.set(0);
    await gross(page).filter({ hasText: '0.000' }).waitFor();
    await waitUntil(async () => (await command(station, 'desktop_get_pan_load')).loaded === false, 'the station seeing the pan empty');
  }

  /** Keeps every word of who works that the page hears from now on: the station tells it on every stream that opens. */
  const followWork = (page) =>
    page.evaluate(() => {
      window.__workTold = [];
      window.desktopBridge.on('work-page-changed', (payload) => window.__workTold.push(payload.page));
    });
  const streamBack = (page) => waitUntil(async () => (await page.evaluate(() => window.__workTold.length)) > 0, 'a word of who works once the stream came back');

  it('labels once an item put on 0.2 to 3 s after the page lost its connections', async () => {
    const page = await open(own.browser);
    await works(page);
    const delays = [200, 1000, 2000, 3000];
    const before = (await livePacks()).length;
    const jobsBefore = printer.jobs.length;
    for (const [i, delay] of delays.entries()) {
      const kg = 1.137 + i * 0.051;
      await emptyPan(page);
      assert.ok((await cutConnections(port(), own.pid)) > 0, 'the page held connections to the station');
      // The item goes on while the page is away (or, at 3 s, about as its stream comes back).
      await new Promise((resolve) => setTimeout(resolve, delay));
      scale.set(kg);
      const pack = await waitUntil(async () => {
        const packs = await livePacks();
        return packs.length === before + i + 1 && packs.at(-1);
      }, `the pack of the item put on ${delay} ms after the loss`);
      assert.equal(pack.gross, kg.toFixed(3), `recorded at the item's own weight (${delay} ms)`);
      await waitUntil(async () => (await labelJobs(pack.id)).includes('accepted'), `the label of pack ${pack.number} accepted`);
      await printer.waitForJobs(jobsBefore, i + 1);
      await gross(page).filter({ hasText: kg.toFixed(3) }).waitFor();
    }
    // Each item once, each label once.
    await emptyPan(page);
    const packs = (await livePacks()).slice(before);
    assert.equal(packs.length, delays.length, JSON.stringify(packs));
    assert.equal(printer.jobs.length - jobsBefore, delays.length, 'one label per item at the printer');
    for (const pack of packs) assert.deepEqual(await labelJobs(pack.id), ['accepted'], `one label of pack ${pack.number}`);
    await screenshot(page, 'lost-connection-labelled');
  });

  it('gives each item one pack and one label, or tells it, when the page lost its connections while an item lay on the pan', async () => {
    for (const context of contexts.splice(0)) await context.close();
    const page = await open(own.browser);
    await works(page);
    // Every answer the station gave the page's records: none may be of a load the page saw
    // before its connections were lost.
    const answers = [];
    page.on('response', (response) => {
      if (new URL(response.url()).pathname.endsWith('/ipc/desktop_record_pack')) answers.push(response.json().then((body) => body?.value ?? null, () => null));
    });
    const lifted = page.locator('[data-testid="pan-lifted"]');
    // [the item lifted after the loss, the next one put on after the lift], in ms.
    const swaps = [
      [500, 300],
      [1500, 1200],
      [2500, 2500],
      [900, 600],
    ];
    for (const [i, [liftAfter, nextAfter]] of swaps.entries()) {
      const x = 0.612 + i * 0.031;
      const y = 1.235 + i * 0.047;
      await emptyPan(page);
      const before = (await livePacks()).length;
      const jobsBefore = printer.jobs.length;
      // X goes on, still moving: the page has seen the load, nothing is recorded.
      scale.set(x, false);
      await gross(page).filter({ hasText: x.toFixed(3) }).waitFor();
      await waitUntil(async () => (await command(station, 'desktop_get_pan_load')).loaded === true, 'the station seeing the item');
      assert.ok((await cutConnections(port(), own.pid)) > 0, 'the page held connections to the station');
      // X settles while the page is away, and is lifted; Y goes on and stays.
      scale.set(x, true);
      await new Promise((resolve) => setTimeout(resolve, liftAfter));
      scale.set(0);
      await waitUntil(async () => (await command(station, 'desktop_get_pan_load')).loaded === false, 'the station seeing the item lifted');
      await new Promise((resolve) => setTimeout(resolve, nextAfter));
      scale.set(y);
      const label = `swap ${i + 1} (${liftAfter} ms, ${nextAfter} ms)`;
      const ofY = await waitUntil(async () => (await livePacks()).slice(before).find((pack) => pack.gross === y.toFixed(3)), `the pack of the item on the pan, ${label}`);
      await waitUntil(async () => (await labelJobs(ofY.id)).includes('accepted'), `its label, ${label}`);
      // The page is back and has seen its pack: whatever it kept from before has had its turn.
      await screen(page).locator('[data-testid="pan-note"][data-reason="has-pack"]').waitFor();
      const polled = scale.polls;
      await waitUntil(() => scale.polls >= polled + 30, 'thirty more readings of the item');
      const packs = (await livePacks()).slice(before);
      const ofX = packs.filter((pack) => pack.gross === x.toFixed(3));
      assert.deepEqual(
        packs.filter((pack) => pack.gross === y.toFixed(3)).map((pack) => pack.gross),
        [y.toFixed(3)],
        `one pack of the item on the pan, ${label}: ${JSON.stringify(packs)}`,
      );
      assert.equal(packs.length, 1 + ofX.length, `no pack of anything else, ${label}: ${JSON.stringify(packs)}`);
      assert.equal(ofX.length <= 1, true, `at most one pack of the item lifted, ${label}`);
      assert.equal(printer.jobs.length - jobsBefore, packs.length, `one label per pack, ${label}`);
      for (const pack of packs) assert.deepEqual(await labelJobs(pack.id), ['accepted'], `one label of pack ${pack.number}, ${label}`);
      // The item lifted without its pack is told on the page.
      if (ofX.length === 0) {
        const told = lifted.filter({ hasText: x.toFixed(3).replace('.', ',') });
        await told.waitFor();
        await told.locator('[data-testid="pan-lifted-close"]').click();
        await told.waitFor({ state: 'detached' });
      }
    }
    const answered = await Promise.all(answers);
    assert.ok(answered.filter((answer) => answer?.success === true).length >= swaps.length, `the page's records were heard: ${JSON.stringify(answered)}`);
    const refused = answered.filter((answer) => answer?.panRefused === 'load-gone');
    assert.deepEqual(refused, [], 'the page recorded nothing on an answer of a load it saw before the loss');
    await emptyPan(page);
    await screenshot(page, 'lost-connection-swapped');
  });

  it('leaves the work and its alerts with the working page through a blip, an older page open', async () => {
    for (const context of contexts.splice(0)) await context.close();
    const older = await open(other);
    await works(older);
    const working = await open(own.browser);
    await works(working);
    await overlay(older).filter({ hasText: WORKED_ELSEWHERE }).waitFor();
    const workingId = await working.evaluate(() => sessionStorage.getItem('morvenkast.pageId'));
    await emptyPan(working);
    await followWork(working);
    assert.ok((await cutConnections(port(), own.pid)) > 0, 'the working page held connections to the station');
    // Its stream back, the station tells it who works: still this page, the older one covered.
    await streamBack(working);
    assert.equal(await working.evaluate(() => window.__workTold.at(-1)), workingId);
    await works(working);
    await overlay(older).filter({ hasText: WORKED_ELSEWHERE }).waitFor();
    assert.equal((await command(station, 'desktop_work_page', { payload: { page: workingId } })).working, true);

    // The working page records, and its label's failure is told on it.
    const refused = await holdPort();
    try {
      await command(station, 'desktop_save_printer_config', {
        payload: { packPrinter: zplPrinter('pack', 'Pack printer', refused.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' },
      });
      const before = (await livePacks()).length;
      const alert = working.locator('[data-testid="station-alert"]');
      // Two items: the second meets the printer the station has just found out of reach.
      for (const [i, kg] of [0.777, 0.888].entries()) {
        if (i > 0) await emptyPan(working);
        scale.set(kg);
        await waitUntil(async () => (await livePacks()).length === before + i + 1, 'the pack of the working page');
        await alert.filter({ hasText: 'не напечатана' }).locator('[data-testid="station-alert-cause"]').waitFor();
        // The reason in the operator's words; the delivery's own English only as the detail beneath.
        const said = await alert.evaluate((element) => {
          const cause = element.querySelector('[data-testid="station-alert-cause"]');
          return [...element.childNodes].filter((node) => node !== cause).map((node) => node.textContent).join('');
        });
        assert.match(said, /Причина: принтер (не принимает соединение|недоступен)/, said);
        assert.doesNotMatch(said, /printer|unreachable|refused/i, said);
        await overlay(older).filter({ hasText: WORKED_ELSEWHERE }).waitFor();
        assert.equal(await older.locator('[data-testid="station-alert"]').count(), 0, 'the older page is told nothing');
        await working.getByRole('dialog').filter({ has: alert }).getByRole('button').first().click();
        await alert.waitFor({ state: 'detached' });
      }
    } finally {
      await command(station, 'desktop_save_printer_config', {
        payload: { packPrinter: zplPrinter('pack', 'Pack printer', printer.port), boxPrinter: zplPrinter('box', 'Box printer', printer.port), palletPrinter: zplPrinter('pallet', 'Pallet printer', printer.port), autoPrintOnStable: true, serverIp: '', language: 'ru' },
      });
      await refused.release();
    }
  });
});
