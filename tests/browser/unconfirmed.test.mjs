// What the weighing screen tells of a pack label whose delivery went wrong, against the real
// program and a loopback ZPL printer armed per connection. A printer that never answers its
// status tells the station nothing beyond its TCP's acknowledgements: one that read the whole
// label and closed the connection took it, and the screen says printed. A printer that answers its status
// is asked behind every label, and one that resets after reading the whole label or a single
// byte, leaving that query unanswered, may have printed it: the screen says the label may be on
// paper (with the reason beneath) and Повтор asks before it prints. A printer that refuses the
// connection got nothing, so the screen says not printed and Повтор prints at once. No label
// leaves the station a second time unless the operator asked for it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, pastRepeatWindow, prepareStation, query, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';

// No fail-fast hold after a refused connection: the printer listens again at once.
const NO_HOLD = { MORVENKAST_PRINTER_FAIL_FAST_MS: '0' };

describe('a pack label the printer may or may not have taken', () => {
  let station;
  let browser;
  let printer;
  let scale;
  let page;
  let context;
  let screen;
  const unconfirmedPacks = [];

  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation({ env: NO_HOLD }), launchBrowser(), startArmedPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
    ({ page, context } = await openPage(browser, station.pageUrl()));
    await page.locator('[data-tab-id="weighing"]').waitFor();
    screen = page.locator('[data-testid="weighing-page"]');
    await screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
  });

  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });

  /** Puts a pack on the empty scale (the automatic print fires) and answers its new record. */
  async function weighPack(kg) {
    const [{ count: before }] = await query(station, 'SELECT COUNT(*) AS count FROM pack');
    scale.set(0);
    await screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    scale.set(kg);
    await waitUntil(async () => (await query(station, 'SELECT COUNT(*) AS count FROM pack'))[0].count === before + 1, 'the pack record');
    const [pack] = await query(station, 'SELECT id, number FROM pack ORDER BY id DESC LIMIT 1');
    return pack;
  }

  /** The alert's text once shown (and its picture under `name`); the alert is closed. */
  async function alertText(name) {
    const alert = page.locator('[data-testid="station-alert"]');
    await alert.waitFor();
    const text = await alert.innerText();
    await screenshot(page, name);
    await page.getByRole('dialog').filter({ has: alert }).getByRole('button').click();
    await alert.waitFor({ state: 'detached' });
    return text;
  }

  const jobState = async (packId) => (await query(station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${packId}'`)).map((row) => row.state);

  /** Weighs a pack on the printer armed with `behaviour`; the state its label job settled in. */
  async function weighArmed(behaviour, kg) {
    const from = printer.connections.length;
    printer.arm(behaviour);
    const pack = await weighPack(kg);
    const [sent] = await printer.waitForConnections(from, 1);
    assert.equal(sent.behaviour, behaviour);
    const state = await waitUntil(async () => {
      const states = await jobState(pack.id);
      return states.length === 1 && ['uncertain', 'accepted', 'failed'].includes(states[0]) ? states[0] : null;
    }, 'the label job settled');
    return { pack, sent, from, state };
  }

  const labelOf = (bytes) => bytes.toString('latin1').match(/\^XA[\s\S]*\^XZ/)?.[0];

  it('says printed when a printer that never answers its status read the whole label and closed', async () => {
    const { pack, state } = await weighArmed('print', 0.75);
    assert.equal(state, 'accepted');
    await screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
    assert.equal(await page.locator('[data-testid="station-alert"]').count(), 0);

    // From here on the printer answers its status, and the station knows it from asking.
    printer.answerStatus();
    const status = await command(station, 'desktop_printer_query_status', { payload: zplPrinter('pack', 'Pack printer', printer.port) });
    assert.equal(status.supportsBidirectionalStatus, true, JSON.stringify(status));
  });

  for (const behaviour of ['reset-after-label', 'reset-after-byte']) {
    it(`says a label may be on paper after a printer that reads and resets (${behaviour}), and Повтор asks first`, async () => {
      const { pack, sent, from, state } = await weighArmed(behaviour, behaviour === 'reset-after-label' ? 0.8 : 0.9);
      assert.equal(state, 'uncertain');
      const text = await alertText(`unconfirmed-${behaviour}`);
      assert.match(text, new RegExp(`Упаковка №${pack.number} записана, но отправка этикетки не подтверждена`));
      assert.match(text, /могла быть напечатана/);
      assert.doesNotMatch(text, /не напечатана/);
      assert.match(text, /\nПричина: .+/);
      unconfirmedPacks.push(pack);

      // Повтор asks; declined, nothing goes to the printer.
      await screen.locator('[data-testid="reprint"]').click();
      const question = page.locator('[data-testid="reprint-unconfirmed"]');
      await question.waitFor();
      assert.match(await question.innerText(), /могла уже выйти на принтере/);
      await screenshot(page, `unconfirmed-reprint-question-${behaviour}`);
      await question.locator('[data-testid="reprint-cancel"]').click();
      await question.waitFor({ state: 'detached' });
      await screen.locator('[data-testid="reprint"]').click();
      await question.waitFor();
      assert.equal(printer.connections.length, from + 1, 'no label went out while the operator was asked');

      // Confirmed, the same pack's label prints once.
      await question.locator('[data-testid="reprint-anyway"]').click();
      const [repeat] = await printer.waitForConnections(from + 1, 1);
      assert.equal(repeat.behaviour, 'print');
      assert.ok(labelOf(repeat.bytes));
      if (behaviour === 'reset-after-label') assert.equal(labelOf(repeat.bytes), labelOf(sent.bytes));
    });
  }

  it('says a label was not printed when the printer refused the connection, and Повтор prints at once', async () => {
    await printer.refuse();
    const from = printer.connections.length;
    let pack;
    try {
      pack = await weighPack(0.7);
      const text = await alertText('refused-not-printed');
      assert.match(text, new RegExp(`Упаковка №${pack.number} записана, но этикетка не напечатана`));
      assert.match(text, /\nПричина: .+/);
    } finally {
      await printer.listen();
    }
    assert.deepEqual(await jobState(pack.id), ['failed']);
    assert.equal(printer.connections.length, from);

    await screen.locator('[data-testid="reprint"]').click();
    const [repeat] = await printer.waitForConnections(from, 1);
    assert.equal(repeat.behaviour, 'print');
    assert.equal(await page.locator('[data-testid="reprint-unconfirmed"]').count(), 0);
    assert.match(repeat.bytes.toString('latin1'), new RegExp(`\\^XA[\\s\\S]*\\^XZ`));
    // A label that was printed is repeated without a question, once the station's window against
    // a double tap (a second of its last repeat) is over.
    await pastRepeatWindow(station, pack.id);
    await screen.locator('[data-testid="reprint"]').click();
    await printer.waitForConnections(from + 1, 1);
    assert.equal(await page.locator('[data-testid="reprint-unconfirmed"]').count(), 0);
  });

  it('names each unconfirmed pack label in the print queue, done by its confirmed repeat, with its time in the page language', async () => {
    assert.equal(unconfirmedPacks.length, 2);
    await page.click('[data-tab-id="printQueue"]');
    // The operator repeated both labels: each pack has its label, so its unconfirmed job no
    // longer asks for attention and is listed among all jobs as done by the repeat.
    await page.click('[data-page="printQueue"] [data-filter="all"]');
    for (const pack of unconfirmedPacks) {
      const [job] = await query(station, `SELECT job_id FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
      const card = page.locator(`[data-page="printQueue"] [data-job-id="${job.job_id}"]`);
      await card.waitFor();
      assert.match(await card.locator('[data-testid="job-pack"]').innerText(), new RegExp(`^Упаковка №${pack.number} · .+ · \\d+\\.\\d{3} кг$`));
      assert.equal(await card.locator('[data-testid="job-state"]').innerText(), 'Напечатано повтором');
      assert.match(await card.locator('[data-testid="job-reason"]').innerText(), /напечатана позже/);
      assert.equal(await card.locator('[data-action="retry"]').count(), 0);
      const time = await card.locator('[data-testid="job-time"]').innerText();
      assert.match(time, /Обновлено: \d{2}\.\d{2}, \d{2}:\d{2}:\d{2}/);
      assert.doesNotMatch(time, /AM|PM/);
    }
    await screenshot(page, 'queue-unconfirmed-pack-labels');
  });
});
