// What the page says of the load on the pan, against the real program with a synchronised station
// (a product of a fixed weight, 450-560 g, in a 15 g tray, chosen on both screens), a loopback A&D scale
// and a loopback ZPL printer. A hand that lifts the labelled item (the reading swings at about
// half its weight, never under 10 g) and lays another within a division of it on leaves the
// station unsure: on the weighing and the fixed-weight screen the badge never says "printed" or
// "take it off", the line and the press's question say only that, if it is the same item, it has
// its pack, and nothing is recorded. An item that settled where the automatic print would have
// labelled it and left the pan while no page was there (a page reloading) is told on the page
// that works next, across a restart of the station, until its operator closes it or the item is
// put back and labelled; nothing is recorded for it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query, useLoopbackDevices } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil, ZPL_READY_STATUS } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { importDocument, panStationDocument, pinHash } from './support/station_data.mjs';

const OPERATOR = { uuid: 'op-words', full_name: 'Нина Орлова', short_code: '32', pin_hash: pinHash('4719') };
const TRAY_KG = 0.015;

const packs = (station) => query(station, "SELECT id, number, weight_brutto FROM pack WHERE status != 'Deleted' ORDER BY id");

describe('the page says what the station knows of the load on the pan', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let context;
  let page;

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startArmedPrinter(), startTcpScale()]);
    printer.answerStatus(ZPL_READY_STATUS);
    await importDocument(station, panStationDocument([OPERATOR], TRAY_KG));
    // One product on both screens: one open box at a time holds whichever screen records.
    await command(station, 'desktop_chosen_product', { payload: { screen: 'weighing', product: 3 } });
    await command(station, 'desktop_chosen_product', { payload: { screen: 'fixed_weight', product: 3 } });
    await useLoopbackDevices(station, { printer, scale });
    ({ page, context } = await openPage(browser, station.pageUrl()));
    await ready(weighing(), 'Сыр порционный');
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  const labels = () => printer.connections.filter((c) => /\^XA[\s\S]*\^XZ/.test(c.bytes.toString('latin1'))).length;
  const weighing = () => page.locator('[data-testid="weighing-page"]');

  /** The station screen shown once it follows the scale, logging the operator in when the station asks. */
  async function ready(screen, product) {
    const operators = page.locator(`[data-operator-uuid="${OPERATOR.uuid}"]`);
    await Promise.race([screen.locator('[data-testid="scale-status"]').waitFor(), operators.waitFor()]);
    if ((await operators.count()) > 0) {
      await operators.click();
      const keypad = page.getByRole('dialog');
      for (const digit of '4719') await keypad.getByRole('button', { name: digit, exact: true }).click();
      await keypad.getByRole('button', { name: 'Войти' }).click();
    }
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await screen.locator('[data-testid="product"]', { hasText: product }).waitFor();
  }

  /** The scale reads `kg` (settled or moving), as the station itself tells it. */
  async function stationReads(kg, stable = true) {
    scale.set(kg, stable);
    await waitUntil(async () => {
      const now = await command(station, 'desktop_get_scale_reading');
      return now?.reading?.weight === kg && now.reading.stable === stable;
    }, `the station reading ${kg} kg${stable ? '' : ' moving'}`);
  }

  async function emptied() {
    await stationReads(0);
    await waitUntil(async () => (await command(station, 'desktop_get_pan_load'))?.loaded === false, 'the pan watched empty');
  }

  async function recorded(count, what) {
    await waitUntil(async () => (await packs(station)).length === count, `pack ${count} ${what}`, 20_000);
    await waitUntil(() => labels() >= count, `label ${count} ${what}`, 20_000);
    return (await packs(station)).at(-1);
  }

  /** Many more settled readings pass, and still `count` packs. */
  async function nothingMore(count, what) {
    const polled = scale.polls;
    await waitUntil(() => scale.polls >= polled + 20, 'twenty more stable readings', 20_000);
    assert.equal((await packs(station)).length, count, `no pack recorded ${what}`);
    assert.equal(labels(), count, `no label printed ${what}`);
  }

  for (const [name, tab, testid, product, kg] of [
    ['the weighing screen', 'weighing', 'weighing-page', 'Сыр порционный', 0.612],
    ['the fixed-weight screen', 'fixedWeight', 'fixed-weight-page', 'Сыр порционный', 0.505],
  ]) {
    it(`never tells a near-equal item swapped in by hand that it has its label, on ${name}`, async () => {
      const screen = page.locator(`[data-testid="${testid}"]`);
      await page.click(`[data-tab-id="${tab}"]`);
      await ready(screen, product);
      const count = (await packs(station)).length;
      await emptied();
      await stationReads(kg);
      const pack = await recorded(count + 1, `of the item on ${name}`);
      await screen.locator('[data-testid="auto-print"]', { hasText: 'Напечатано' }).waitFor();

      // A hand lifts it and lays another within a division of it on: the pan never reads empty.
      for (const swing of [kg * 0.8, kg / 2, kg * 0.45, kg * 0.6, kg + 0.001]) await stationReads(Math.round(swing * 1000) / 1000, false);
      await stationReads(Math.round((kg + 0.001) * 1000) / 1000);
      const note = screen.locator('[data-testid="pan-note"]');
      await note.filter({ hasText: `если это тот же товар, у него упаковка №${pack.number}` }).waitFor();
      const badge = screen.locator('[data-testid="auto-print"]');
      await badge.filter({ hasText: 'Авто-печать: ждёт оператора' }).waitFor();
      const words = `${await badge.innerText()} ${await note.innerText()}`;
      assert.doesNotMatch(words, /Напечатано|снимите товар/i, `the words beside the swapped item: ${words}`);
      await screenshot(page, `pan-swapped-${tab}`);

      // A press asks, in the same words; its cancel records nothing.
      await screen.locator('[data-testid="print"]').click();
      const question = page.locator('[data-testid="pan-pack-text"]');
      await question.filter({ hasText: `Если это тот же товар, у него уже есть упаковка №${pack.number}.` }).waitFor();
      assert.doesNotMatch(await question.innerText(), /Вероятно, это тот же товар/);
      await page.locator('[data-testid="pan-pack-cancel"]').click();
      await nothingMore(count + 1, `for the swapped item on ${name}`);
    });
  }

  it('tells an item lifted unlabelled while no page was there on the page that works next, across a restart, until closed or labelled', async () => {
    await page.click('[data-tab-id="weighing"]');
    await ready(weighing(), 'Сыр порционный');
    const count = (await packs(station)).length;
    await emptied();
    // The page goes (a reload, a tab closed and opened again) while an item settles and is lifted.
    await page.goto('about:blank');
    await stationReads(0.3, false);
    await stationReads(0.532);
    await emptied();
    await page.goto(station.pageUrl());
    await ready(weighing(), 'Сыр порционный');
    const notice = weighing().locator('[data-testid="pan-lifted"]');
    await notice.filter({ hasText: 'Товар 0,532 кг снят с весов без этикетки' }).waitFor();
    assert.equal((await packs(station)).length, count, 'no pack recorded for the lifted item');
    await screenshot(page, 'pan-lifted-unlabelled');

    // It stays through a reload and a restart of the station; the item put back is labelled
    // once, and its notice goes.
    await page.reload();
    await ready(weighing(), 'Сыр порционный');
    await notice.filter({ hasText: 'Товар 0,532 кг снят с весов без этикетки' }).waitFor();
    await station.restart();
    await page.goto(station.pageUrl());
    await ready(weighing(), 'Сыр порционный');
    await notice.filter({ hasText: 'Товар 0,532 кг снят с весов без этикетки' }).waitFor();
    await emptied();
    await stationReads(0.3, false);
    await stationReads(0.531);
    await recorded(count + 1, 'of the lifted item put back');
    await notice.waitFor({ state: 'detached' });
    assert.deepEqual((await command(station, 'desktop_get_pan_load'))?.liftedUnlabelled, [], 'the station forgot the notice of the labelled item');
    await emptied();
    await nothingMore(count + 1, 'after the item put back left');

    // Another item lifted unlabelled is told until closed.
    await page.goto('about:blank');
    await stationReads(0.3, false);
    await stationReads(0.507);
    await emptied();
    await page.goto(station.pageUrl());
    await ready(weighing(), 'Сыр порционный');
    await notice.filter({ hasText: 'Товар 0,507 кг снят с весов без этикетки' }).waitFor();
    await notice.locator('[data-testid="pan-lifted-close"]').click();
    await notice.waitFor({ state: 'detached' });
    await page.reload();
    await ready(weighing(), 'Сыр порционный');
    await weighing().locator('[data-testid="weight-gross"]').waitFor();
    await waitUntil(async () => (await command(station, 'desktop_get_pan_load'))?.liftedUnlabelled?.length === 0, 'the station forgot the closed notice');
    assert.equal(await notice.count(), 0, 'the closed notice stays closed');

    // An item labelled by itself and lifted is not told.
    await stationReads(0.47);
    await recorded(count + 2, 'of the next item');
    await emptied();
    await nothingMore(count + 2, 'after the labelled item left');
    assert.equal(await notice.count(), 0, 'a labelled item lifted is not told');
  });
});
