// What the page makes of a pan that moves by itself, against the real program with a synchronised
// station, a loopback A&D scale and a loopback ZPL printer, one fresh station per product: one in
// a 15 g tray with a least weight of 50 g, one with neither. The first item of the start, on a
// scale of 10 g (of 20 g on the second station), labelled by itself and flickering one division
// up and back, is never called another item, and a press asks as for the same item. An empty pan
// that creeps up by itself, a gram at a time and in steps of 4-5 g up to 30 g, records and
// prints nothing: the page says to zero the scale or put the item on, a press is refused in those
// words, and nothing is told as lifted without a label; a real item laid onto the drift, and the
// next one on the emptied pan, are labelled once each.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, query, useLoopbackDevices } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil, ZPL_READY_STATUS } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';
import { importDocument, panStationDocument, pinHash } from './support/station_data.mjs';

const OPERATOR = { uuid: 'op-drift', full_name: 'Ольга Дрейф', short_code: '33', pin_hash: pinHash('6021') };

const packs = (station) => query(station, "SELECT id, number, weight_brutto FROM pack WHERE status != 'Deleted' ORDER BY id");

/** Grams as the scale shows them, in kg. */
const grams = (...values) => values.map((g) => g / 1000);
const range = (from, to, by = 1) => Array.from({ length: Math.floor((to - from) / by) + 1 }, (_, i) => (from + i * by) / 1000);

const PRODUCTS = [
  // [what, tray in kg, least weight in g, the scale's division in kg, the line and the press's words at 30 g]
  {
    name: 'a product in a 15 g tray with a least weight of 50 g',
    tray: 0.015,
    least: 50,
    division: 0.01,
    line: 'Вес нетто 0,015 кг меньше наименьшего веса упаковки (0,050 кг): это не товар, упаковки нет.',
    refusal: 'Ничего не записано: вес нетто 0,015 кг меньше наименьшего веса упаковки (0,050 кг). Если весы пусты, обнулите их; иначе положите товар.',
  },
  {
    name: 'a product without a tray or a least weight',
    tray: 0,
    least: 0,
    division: 0.02,
    line: 'Вес нетто 0,030 кг набрался на весах сам, товар на них не клали: упаковки нет.',
    refusal: 'Ничего не записано: вес нетто 0,030 кг набрался на весах сам, товар на них не клали. Если весы пусты, обнулите их; иначе положите товар.',
  },
];

for (const product of PRODUCTS) {
  describe(`a pan that moves by itself, ${product.name}`, () => {
    let station;
    let browser;
    let printer;
    let scale;
    let context;
    let page;

    before(async () => {
      [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startArmedPrinter(), startTcpScale()]);
      printer.answerStatus(ZPL_READY_STATUS);
      const document = panStationDocument([OPERATOR], 0.015);
      const [first] = document.payload.nomenclature;
      first.min_weight_grams = product.least;
      if (product.tray === 0) delete first.portion_container;
      await importDocument(station, document);
      await command(station, 'desktop_chosen_product', { payload: { screen: 'weighing', product: 1 } });
      await useLoopbackDevices(station, { printer, scale });
      ({ page, context } = await openPage(browser, station.pageUrl()));
      await ready();
    });

    after(async () => {
      await context?.close();
      await browser?.close();
      await station?.stop();
      await printer?.close();
      await scale?.close();
    });

    const labels = () => printer.connections.filter((c) => /\^XA[\s\S]*\^XZ/.test(c.bytes.toString('latin1'))).length;
    const screen = () => page.locator('[data-testid="weighing-page"]');
    const note = () => screen().locator('[data-testid="pan-note"]');

    async function ready() {
      const operators = page.locator(`[data-operator-uuid="${OPERATOR.uuid}"]`);
      await Promise.race([screen().locator('[data-testid="scale-status"]').waitFor(), operators.waitFor()]);
      if ((await operators.count()) > 0) {
        await operators.click();
        const keypad = page.getByRole('dialog');
        for (const digit of '6021') await keypad.getByRole('button', { name: digit, exact: true }).click();
        await keypad.getByRole('button', { name: 'Войти' }).click();
      }
      await screen().locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
      await screen().locator('[data-testid="product"]', { hasText: 'Филе куриное 1' }).waitFor();
    }

    /** The scale reads `kg`, settled, as the station itself tells it, and the page shows it. */
    async function reads(kg) {
      scale.set(kg);
      await waitUntil(async () => {
        const now = await command(station, 'desktop_get_scale_reading');
        return now?.reading?.weight === kg && now.reading.stable === true;
      }, `the station reading ${kg} kg`);
      await screen().locator('[data-testid="weight-gross"]', { hasText: kg.toFixed(3) }).waitFor();
    }

    /** The readings stay a while (as a drift stays 1-2 s), with `count` packs and labels all along. */
    async function stays(count, what) {
      const polled = scale.polls;
      await waitUntil(() => scale.polls >= polled + 12, 'a dozen more readings', 20_000);
      assert.deepEqual([(await packs(station)).length, labels()], [count, count], `no pack and no label ${what}`);
    }

    async function recorded(count, what) {
      await waitUntil(async () => (await packs(station)).length === count, `pack ${count} ${what}`, 20_000);
      await waitUntil(() => labels() >= count, `label ${count} ${what}`, 20_000);
      return (await packs(station)).at(-1);
    }

    it('never calls the first item of the start flickering one division another item', async () => {
      await reads(0);
      await reads(0.5);
      const pack = await recorded(1, 'of the first item');
      for (let i = 0; i < 3; ++i) {
        for (const kg of [0.5 + product.division, 0.5]) {
          await reads(Math.round(kg * 1000) / 1000);
          const words = await screen().innerText();
          assert.doesNotMatch(words, /другой товар|прибавилось/, `the words beside the flickering item at ${kg} kg`);
        }
      }
      await screen().locator('[data-testid="print"]').click();
      const question = page.locator('[data-testid="pan-pack-text"]');
      await question.filter({ hasText: `№${pack.number}` }).waitFor();
      const asked = await question.innerText();
      assert.match(asked, /Вероятно, это тот же товар/, asked);
      assert.doesNotMatch(asked, /другой товар/, asked);
      await page.locator('[data-testid="pan-pack-cancel"]').click();
      await stays(1, 'for the flickering item');
    });

    it('records and prints nothing of a pan creeping up by itself, and labels the next real item', async () => {
      for (const [shape, readings] of [
        ['a gram at a time', range(1, 30)],
        ['in steps of 4-5 g', grams(4, 9, 13, 17, 21, 26, 30)],
      ]) {
        await reads(0);
        await waitUntil(async () => (await command(station, 'desktop_get_pan_load'))?.loaded === false, 'the pan watched empty');
        const count = (await packs(station)).length;
        for (const kg of readings) {
          await reads(kg);
          await stays(count, `at ${kg} kg, ${shape}`);
        }
        await note().filter({ hasText: product.line }).waitFor();
        assert.equal(await note().getAttribute('data-reason'), 'no-item');
        await screen().locator('[data-testid="print"]').click();
        const alert = page.locator('[data-testid="station-alert"]');
        await alert.filter({ hasText: product.refusal }).waitFor();
        await page.getByRole('dialog').filter({ has: alert }).getByRole('button').first().click();
        await alert.waitFor({ state: 'detached' });
        await stays(count, `pressed, ${shape}`);
        await screenshot(page, `pan-drift-${product.least}-${readings.length}`);
      }
      // A real item laid onto the drift, then another on the emptied pan.
      const count = (await packs(station)).length;
      await reads(0.83);
      await recorded(count + 1, 'of the item laid onto the drift');
      await reads(0);
      assert.equal(await screen().locator('[data-testid="pan-lifted"]').count(), 0, 'no item told as lifted without a label');
      assert.deepEqual((await command(station, 'desktop_get_pan_load')).liftedUnlabelled, []);
      await reads(0.64);
      await recorded(count + 2, 'of the next item');
      await stays(count + 2, 'after the two items');
    });
  });
}
