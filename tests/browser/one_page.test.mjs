// One page works the station at a time: against the real program with demo data, a loopback A&D
// scale and a loopback ZPL printer, two pages in two browsers. The newest page works; the older
// one shows over its whole screen that another window works the station, and the station itself
// refuses that page's recording, printing, Повтор, box and product commands, recording nothing.
// The older page takes the work over, its printer chip naming a state at once, and gives it back;
// a reload of the working page keeps it; once the working page is closed the other takes the work
// by itself.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { command, query, zplPrinter } from './support/backend.mjs';
import { lineSuite } from './support/line_suite.mjs';
import { waitUntil } from './support/peers.mjs';
import { openPage } from './support/station.mjs';

const WORKED_ELSEWHERE = 'Станция работает в другом окне';

const packs = (station) => query(station, 'SELECT id, number, nomenclature_id FROM pack ORDER BY id');

describe('one working page', () => {
  const line = lineSuite();
  const contexts = [];

  const open = async () => {
    const opened = await openPage(line.browser, line.station.pageUrl());
    contexts.push(opened.context);
    return opened.page;
  };
  const screen = (page) => page.locator('[data-testid="weighing-page"]');
  const overlay = (page) => page.locator('[data-testid="work-elsewhere"]');
  /** The page works: its weighing screen follows the scale and nothing covers it. */
  const works = async (page) => {
    await screen(page).locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    await overlay(page).waitFor({ state: 'detached' });
  };
  const watches = (page) => overlay(page).filter({ hasText: WORKED_ELSEWHERE }).waitFor();
  const product = (page) => screen(page).locator('[data-testid="product"]');
  const chosen = async () => (await command(line.station, 'desktop_chosen_product', { payload: { screen: 'weighing' } })).product;
  const productId = async (name) => (await command(line.station, 'desktop_get_products', { payload: '' })).find((p) => p.name === name).id;

  /** Calls `name` as `page` does: its token, its page id, its origin. */
  const callAs = (page, name, args) =>
    page.evaluate(
      async ([commandName, body]) => {
        const token = new URLSearchParams(location.hash.slice(1)).get('token');
        const response = await fetch(`/ipc/${commandName}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Morvenkast-Token': token, 'X-Morvenkast-Page': sessionStorage.getItem('morvenkast.pageId') ?? '' },
          body: JSON.stringify(body),
        });
        return response.json();
      },
      [name, args],
    );

  it('lets the newest page work and refuses the older page in the station, recording nothing', async () => {
    const older = await open();
    await works(older);
    const newer = await open();
    await works(newer);
    await watches(older);
    assert.equal(await screen(older).count(), 0, 'nothing of the station is left to press beneath');
    await overlay(older).getByRole('button', { name: 'Работать в этом окне' }).waitFor();

    const jobs = line.printer.jobs.length;
    const before = await chosen();
    const other = await productId('Сыр Российский 45%');
    assert.notEqual(before, other);
    const config = zplPrinter('pack', 'Pack printer', line.printer.port);
    const record = { payload: { number: 'OLD-1', box_number: '1', nomenclature_id: 1, weight_netto: 0.45, weight_brutto: 0.5, barcode_value: 'BC-OLD-1', request_key: 'old-1' } };
    const refused = [
      ['desktop_record_pack', record],
      ['desktop_record_pack', { payload: { ...record.payload, pan: 'press' } }],
      ['desktop_printer_send_raw', { payload: { config, dataBase64: Buffer.from('^XA^FDOLD^FS^XZ').toString('base64') } }],
      ['desktop_printer_repeat_stored_label', { payload: { config } }],
      ['desktop_printer_repeat_pack_label', { payload: { config } }],
      ['desktop_chosen_product', { payload: { screen: 'weighing', product: other } }],
      ['desktop_chosen_product', { payload: { screen: 'weighing', batch: '77' } }],
      ['desktop_close_box', { payload: { box_number: '1', nomenclature_id: 1 } }],
    ];
    for (const [name, args] of refused) {
      assert.deepEqual(await callAs(older, name, args), { ok: false, error: WORKED_ELSEWHERE }, name);
    }
    // Reads stay open to the watching page.
    assert.equal((await callAs(older, 'desktop_chosen_product', { payload: { screen: 'weighing' } })).ok, true);
    assert.deepEqual(await packs(line.station), []);
    assert.deepEqual(await query(line.station, 'SELECT id FROM boxes'), []);
    assert.equal(await chosen(), before);
    assert.equal(line.printer.jobs.length, jobs);

    // The page's own bridge is refused the same way, and the page says so.
    const failed = await older.evaluate((payload) => window.desktopBridge.invoke('record-pack', payload).then(() => 'recorded', (error) => error.message), record.payload);
    assert.equal(failed, WORKED_ELSEWHERE);
    await overlay(older).locator('[data-testid="work-refused"]', { hasText: 'Команда этого окна не выполнена.' }).waitFor();
    assert.deepEqual(await packs(line.station), []);

    // The working page records an item put on.
    line.scale.set(0);
    await screen(newer).locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    line.scale.set(0.612);
    await line.printer.waitForJobs(jobs, 1);
    await waitUntil(async () => (await packs(line.station)).length === 1, 'the pack of the working page');
  });

  it('is taken over and back, kept over a reload and handed on when the working page closes', async () => {
    const [older, newer] = contexts.map((context) => context.pages()[0]);
    await watches(older);
    // The working page chooses another product; the page that takes over reads that choice.
    await product(newer).filter({ hasText: 'Колбаса Докторская' }).waitFor();
    const cheese = await productId('Сыр Российский 45%');
    const choice = await callAs(newer, 'desktop_chosen_product', { payload: { screen: 'weighing', product: cheese } });
    assert.equal(choice.ok, true);
    assert.equal(choice.value.product, cheese);
    await overlay(older).getByRole('button', { name: 'Работать в этом окне' }).click();
    // The printer chip names a state from its first drawing, while the printer is asked too.
    const chip = screen(older).locator('[data-testid="printer-status"]');
    await chip.waitFor();
    assert.match(await chip.innerText(), /^Принтер/);
    await works(older);
    await watches(newer);
    await product(older).filter({ hasText: 'Сыр Российский 45%' }).waitFor();
    assert.equal((await callAs(newer, 'desktop_record_pack', { payload: { number: 'NEW-1', box_number: '1', nomenclature_id: 1, weight_netto: 0.4, weight_brutto: 0.5, barcode_value: 'BC-N', request_key: 'new-1' } })).ok, false);

    await overlay(newer).getByRole('button', { name: 'Работать в этом окне' }).click();
    await works(newer);
    await watches(older);

    // A reload keeps the work: the page comes back working, and the other, watching all along,
    // is never told that it works meanwhile.
    const olderId = await older.evaluate(() => sessionStorage.getItem('morvenkast.pageId'));
    await older.evaluate(() => {
      window.__workTold = [];
      window.desktopBridge.on('work-page-changed', (payload) => window.__workTold.push(payload.page));
    });
    const newerId = await newer.evaluate(() => sessionStorage.getItem('morvenkast.pageId'));
    await newer.reload();
    await works(newer);
    assert.equal(await newer.evaluate(() => sessionStorage.getItem('morvenkast.pageId')), newerId);
    await waitUntil(async () => (await older.evaluate(() => window.__workTold.length)) > 0, 'the reloaded page heard of on the other');
    assert.equal((await older.evaluate(() => window.__workTold)).includes(olderId), false);
    await watches(older);
    const sausage = await productId('Колбаса Докторская');
    assert.equal((await callAs(older, 'desktop_chosen_product', { payload: { screen: 'weighing', product: sausage } })).ok, false);

    // Closed (the page says so as it goes): the page left takes the work by itself and reads the
    // station again.
    await newer.close();
    await contexts.pop().close();
    await works(older);
    assert.equal((await callAs(older, 'desktop_chosen_product', { payload: { screen: 'weighing', product: sausage } })).ok, true);
    assert.equal(await chosen(), sausage);
    await contexts.pop().close();
  });

  it('tells it in the language of the station', async () => {
    await command(line.station, 'desktop_set_language', { payload: { language: 'de' } });
    try {
      const older = await open();
      await open();
      await overlay(older).filter({ hasText: 'Die Station wird in einem anderen Fenster bedient' }).getByRole('button', { name: 'In diesem Fenster arbeiten' }).waitFor();
    } finally {
      await command(line.station, 'desktop_set_language', { payload: { language: 'ru' } });
      for (const context of contexts.splice(0)) await context.close();
    }
  });
});
