// Operator log-in in the real program: an operator without a PIN logs in with one touch, one
// with a PIN only with the right PIN on the keypad (the back end checks it against the
// server's PBKDF2 hash); Выйти on the login stops the station, as on the native station.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { chooseFirstProducts } from './support/backend.mjs';
import { openPage, screenshot } from './support/station.mjs';
import { importDocument, ipc, pinHash, stationDocument, suite } from './support/station_data.mjs';

const WITHOUT_PIN = { uuid: 'op-free', full_name: 'Анна Смирнова', short_code: '11' };
const WITH_PIN = { uuid: 'op-pin', full_name: 'Борис Орлов', short_code: '12', pin_hash: pinHash('4721') };

async function typePin(page, pin) {
  for (const digit of pin) await page.getByRole('button', { name: digit, exact: true }).click();
}

describe('operator log-in', () => {
  const ctx = suite(async (station) => {
    await importDocument(station, stationDocument([WITHOUT_PIN, WITH_PIN]));
    await chooseFirstProducts(station);
  });

  it('logs in an operator without a PIN at once and back out through the sidebar', async () => {
    const { page, context, consoleErrors } = await ctx.open();
    await page.locator('h1', { hasText: 'Выберите оператора' }).waitFor();
    // The heading shows before the list has loaded; the list arrives whole.
    await page.locator('[data-operator-uuid]').first().waitFor();
    assert.equal(await page.locator('[data-operator-uuid]').count(), 2);
    await screenshot(page, 'login-operators');

    await page.click(`[data-operator-uuid="${WITHOUT_PIN.uuid}"]`);
    await page.locator('[data-testid="operator-name"]', { hasText: WITHOUT_PIN.full_name }).waitFor();
    const session = await ipc(ctx.station, 'desktop_session_get');
    assert.equal(session?.uuid, WITHOUT_PIN.uuid);

    await page.click('[data-testid="switch-operator"]');
    await page.locator('h1', { hasText: 'Выберите оператора' }).waitFor();
    assert.deepEqual(consoleErrors, []);
    await context.close();
  });

  it('asks for the PIN and refuses a wrong one', async () => {
    const { page, context } = await ctx.open();
    await page.click(`[data-operator-uuid="${WITH_PIN.uuid}"]`);
    const display = page.locator('[data-testid="keypad-display"]');
    await display.waitFor();
    await typePin(page, '1111');
    assert.equal(await display.innerText(), '••••');
    await screenshot(page, 'login-pin-keypad');
    await page.getByRole('button', { name: 'Войти' }).click();
    await page.locator('[role="alert"]', { hasText: 'Неверный PIN' }).waitFor();
    assert.equal(await page.locator('[data-testid="operator-name"]').count(), 0);

    await page.click(`[data-operator-uuid="${WITH_PIN.uuid}"]`);
    await display.waitFor();
    await typePin(page, '4721');
    await page.getByRole('button', { name: 'Войти' }).click();
    await page.locator('[data-testid="operator-name"]', { hasText: WITH_PIN.full_name }).waitFor();
    await screenshot(page, 'login-done');
    await context.close();
  });

  it('shows the station window after the log-in with no value it does not know yet', async () => {
    await ipc(ctx.station, 'desktop_session_logout');
    for (const number of ['A-1', 'A-2']) {
      await ipc(ctx.station, 'desktop_record_pack', { number, box_number: '1', nomenclature_id: 1, weight_netto: 0.5, weight_brutto: 0.51, barcode_value: number });
    }
    // Every value the counters and the product's line show, from the page's first drawing on.
    const prepare = (page) =>
      page.addInitScript(() => {
        window.__shown = [];
        const ids = ['next-pack-number', 'units-in-box', 'total-units'];
        const look = () => {
          const values = ids.map((id) => document.querySelector(`[data-testid="${id}"]`)?.textContent ?? null);
          const noLabel = document.body?.innerText.includes('Шаблон этикетки не найден') ?? false;
          if (values.some((value) => value !== null) || noLabel) window.__shown.push({ values, noLabel });
        };
        new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
      });
    const { page, context } = await openPage(ctx.browser, ctx.station.pageUrl(), { prepare });
    await page.click(`[data-operator-uuid="${WITHOUT_PIN.uuid}"]`);
    await page.locator('[data-testid="total-units"]', { hasText: /^2$/ }).waitFor();
    const final = await page.$$eval('[data-testid="next-pack-number"], [data-testid="units-in-box"], [data-testid="total-units"]', (cells) => cells.map((cell) => cell.textContent));
    const shown = await page.evaluate(() => window.__shown);
    for (const { values, noLabel } of shown) {
      assert.equal(noLabel, false, 'the product has its template');
      values.forEach((value, i) => assert.ok(value === null || value === '—' || value === final[i], `shown ${JSON.stringify(values)} before ${JSON.stringify(final)}`));
    }
    await context.close();
  });
});

describe('the login\'s way out', () => {
  const ctx = suite(async (station) => {
    await importDocument(station, stationDocument([WITHOUT_PIN]));
  });

  it('stops the station from the login screen with Выйти', async () => {
    const { page } = await ctx.open();
    await page.locator('[data-operator-uuid]').first().waitFor();
    await page.getByRole('button', { name: 'Выйти' }).click();
    const exited = await ctx.station.exited;
    assert.deepEqual(exited, { code: 0, signal: null });
  });
});
