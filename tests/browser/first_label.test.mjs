// The first pack label after a start, against the real program and loopback ZPL printers that
// answer "~HS" as real ones do. The page asks the pack printer's status at start, as the native
// station does: the chip tells what it answered ("Принтер готов" only for a printer that said it
// is ready, "состояние неизвестно" for one that never answers), and from the first label on every
// label to a printer that answers carries the query behind it. A printer that took the label into
// its network stack and never read it answers nothing: the label may be on paper, never "printed".
// One label per pack: after Повтор printed a refused pack's label, the queue shows the refused job
// as done by the repeat (listed with its pack) and sends it no more. A label the printer took but
// whose answer the station never heard, the station killed and then stopped cleanly before anyone
// answered, is named at each start as maybe on paper, printed by nobody, and copied once asked.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { command, pastRepeatWindow, prepareStation, query, zplPrinter } from './support/backend.mjs';
import { startArmedPrinter, startTcpScale, waitUntil, ZPL_PAUSED_STATUS, ZPL_READY_STATUS } from './support/peers.mjs';
import { launchBrowser, openPage, screenshot, startStation } from './support/station.mjs';

const NO_HOLD = { MORVENKAST_PRINTER_FAIL_FAST_MS: '0' };

/**
 * A station with its own printer and scale, the weighing screen open and the scale connected.
 * `protocol`: the pack printer's language; `prepare(page, ctx)` runs before the page loads.
 */
function weighingStation({ answersStatus, firstStatusUnanswered = false, protocol = 'zpl', rhythm, prepare }) {
  const ctx = {};
  before(async () => {
    [ctx.station, ctx.browser, ctx.printer, ctx.scale] = await Promise.all([startStation({ env: NO_HOLD }), launchBrowser(), startArmedPrinter(), startTcpScale()]);
    if (answersStatus) ctx.printer.answerStatus();
    if (rhythm) ctx.printer.answerRhythm(rhythm);
    if (firstStatusUnanswered) ctx.printer.leaveStatusUnanswered(1);
    await prepareStation(ctx.station, ctx.printer, ctx.scale);
    if (protocol !== 'zpl') {
      const settings = await command(ctx.station, 'desktop_get_printer_config');
      settings.packPrinter = { ...zplPrinter('pack', 'Pack printer', ctx.printer.port), protocol };
      await command(ctx.station, 'desktop_save_printer_config', { payload: settings });
    }
    ({ page: ctx.page, context: ctx.context } = await openPage(ctx.browser, ctx.station.pageUrl(), { prepare: prepare && ((page) => prepare(page, ctx)) }));
    await ctx.page.locator('[data-tab-id="weighing"]').waitFor();
    ctx.screen = ctx.page.locator('[data-testid="weighing-page"]');
    await ctx.screen.locator('[data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
  });
  after(async () => {
    await ctx.context?.close();
    await ctx.browser?.close();
    await ctx.station?.stop();
    await ctx.printer?.close();
    await ctx.scale?.close();
  });
  ctx.weighPack = async (kg) => {
    const [{ count }] = await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack');
    ctx.scale.set(0);
    await ctx.screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    ctx.scale.set(kg);
    await waitUntil(async () => (await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack'))[0].count === count + 1, 'the pack record');
    const [pack] = await query(ctx.station, 'SELECT id, number FROM pack ORDER BY id DESC LIMIT 1');
    return pack;
  };
  ctx.jobStates = async (key) => (await query(ctx.station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key = '${key}' ORDER BY id`)).map((row) => row.state);
  ctx.settled = (key) =>
    waitUntil(async () => {
      const states = await ctx.jobStates(key);
      return states.length === 1 && ['uncertain', 'accepted', 'failed'].includes(states[0]) ? states[0] : null;
      // An unread label waits out the answers behind it (3 s and more): a busy machine adds to it.
    }, `the label job ${key} settled`, 30_000);
  /** A pack whose label the printer takes into its network stack and never reads: unconfirmed, and said so. */
  ctx.weighUnreadPack = async (kg) => {
    const from = ctx.printer.connections.length;
    ctx.printer.arm('never-read');
    const pack = await ctx.weighPack(kg);
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'uncertain');
    const text = await ctx.closeAlert();
    assert.match(text, new RegExp(`Упаковка №${pack.number} записана, но отправка этикетки не подтверждена`));
    const [sent] = await ctx.printer.waitForConnections(from, 1);
    assert.equal(sent.behaviour, 'never-read');
    return { from, pack, text, sent };
  };
  ctx.pastRepeatWindow = (packId) => pastRepeatWindow(ctx.station, packId);
  ctx.closeAlert = async () => {
    const alert = ctx.page.locator('[data-testid="station-alert"]');
    await alert.waitFor();
    const text = await alert.innerText();
    await ctx.page.getByRole('dialog').filter({ has: alert }).getByRole('button').click();
    await alert.waitFor({ state: 'detached' });
    return text;
  };
  return ctx;
}

describe('the first labels after a start on a printer that answers its status', () => {
  const ctx = weighingStation({ answersStatus: true });

  it('shows the printer ready once it answered, and asks the query behind the very first label', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    const from = ctx.printer.connections.length;
    const pack = await ctx.weighPack(0.75);
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'accepted');
    const [label] = await ctx.printer.waitForConnections(from, 1);
    const bytes = label.bytes.toString('latin1');
    assert.match(bytes, /\^XZ[\s\S]*~HS/, 'the status query follows the label on its connection');
    await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
  });

  it('never calls a label printed that the printer took into its network stack and never read', async () => {
    const { from, pack, text } = await ctx.weighUnreadPack(0.8);
    // The reason in the page's language, the raw cause smaller beneath it.
    assert.match(text, /\nПричина: [а-яё]/);
    await screenshot(ctx.page, 'first-label-never-read');
    // The printer answered before and left the queries behind this label unanswered: the screen
    // says its labels cannot be confirmed, until the operator closes it.
    const lost = ctx.page.locator('[data-testid="printer-answers-lost"]');
    await lost.waitFor();
    assert.match(await lost.innerText(), /перестал отвечать на запрос состояния/);
    await lost.getByRole('button').click();
    await lost.waitFor({ state: 'detached' });

    // Повтор asks first; once its repeat was accepted, the label is printed and the next Повтор
    // prints at once.
    await ctx.screen.locator('[data-testid="reprint"]').click();
    const question = ctx.page.locator('[data-testid="reprint-unconfirmed"]');
    await question.waitFor();
    // The page has the repeat's answer once the delivery call's response reached it.
    const answered = ctx.page.waitForResponse((response) => /\/ipc\/desktop_printer_repeat_pack_label$/.test(response.url()));
    await question.locator('[data-testid="reprint-anyway"]').click();
    const [repeat] = await ctx.printer.waitForConnections(from + 1, 1);
    assert.equal(repeat.behaviour, 'print');
    assert.equal((await (await answered).json()).ok, true);
    const [{ n }] = await query(ctx.station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pack.id}:%' AND state = 'accepted'`);
    assert.equal(n, 1);
    await ctx.pastRepeatWindow(pack.id);
    await ctx.screen.locator('[data-testid="reprint"]').click();
    await ctx.printer.waitForConnections(from + 2, 1);
    assert.equal(await question.count(), 0);
  });
});

describe('the first label to a printer that was still starting when the page asked its status', () => {
  const ctx = weighingStation({ answersStatus: true, firstStatusUnanswered: true });

  it('asks again before the label, so a never-reading printer leaves it unconfirmed, not printed', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер: состояние неизвестно' }).waitFor();
    const { pack, sent } = await ctx.weighUnreadPack(0.8);
    assert.match(sent.bytes.toString('latin1'), /\^XZ[\s\S]*~HS/, 'the label carried the status query behind it');
    assert.equal(await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).count(), 0);
  });
});

describe('a label held by a paused printer', () => {
  const ctx = weighingStation({ answersStatus: true });
  const question = () => ctx.page.locator('[data-testid="reprint-unconfirmed"]');

  it('says the printer holds the label, asks before a second copy, and tells each copy by its label', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    const printed = await ctx.weighPack(0.7);
    assert.equal(await ctx.settled(`record-pack:${printed.id}`), 'accepted');
    await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${printed.number} ` }).waitFor();

    ctx.printer.answerStatus(ZPL_PAUSED_STATUS);
    const from = ctx.printer.connections.length;
    const pack = await ctx.weighPack(0.75);
    ctx.pack = pack;
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'uncertain');
    const text = await ctx.closeAlert();
    assert.match(text, new RegExp(`Упаковка №${pack.number} записана. Принтер на паузе: этикетка напечатается, когда принтер будет готов`));
    await ctx.printer.waitForConnections(from, 1);
    // The chip says what the label's text says of the same printer.
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'пауза' }).waitFor();
    await screenshot(ctx.page, 'held-paused');

    // Повтор says the printer holds this label and that a repeat is a second copy; declined,
    // nothing goes out.
    await ctx.screen.locator('[data-testid="reprint"]').click();
    await question().waitFor();
    assert.equal(await question().getAttribute('data-question'), 'ask-held');
    assert.match(await question().locator('[data-testid="reprint-label"]').innerText(), new RegExp(`^Этикетка упаковки №${pack.number} · \\S`));
    const asked = await question().innerText();
    assert.match(asked, /Принтер на паузе\. Этикетка ждёт в принтере и напечатается, когда принтер будет готов\. Повтор даст вторую копию\./);
    assert.doesNotMatch(asked, /могла уже выйти|Посмотрите на принтер/);
    await screenshot(ctx.page, 'held-reprint-question');
    await question().locator('[data-testid="reprint-cancel"]').click();
    await question().waitFor({ state: 'detached' });
    assert.equal(ctx.printer.connections.length, from + 1, 'nothing more went out while the operator was asked');

    // Agreed: one second copy, which the paused printer holds too; the alert names the label.
    await ctx.screen.locator('[data-testid="reprint"]').click();
    await question().locator('[data-testid="reprint-anyway"]').click();
    const [copy] = await ctx.printer.waitForConnections(from + 1, 1);
    assert.match(copy.bytes.toString('latin1'), /\^XA[\s\S]*\^XZ/);
    const told = await ctx.closeAlert();
    assert.match(told, new RegExp(`^Этикетка упаковки №${pack.number} · \\S.*\\nПринтер на паузе\\. Повтор ждёт в принтере и напечатается, когда принтер будет готов\\.`));
    assert.equal(ctx.printer.connections.length, from + 2);
  });

  it('shows the held label in the queue as waiting in the printer, and says a cancel cannot take it back', async () => {
    await ctx.page.click('[data-tab-id="printQueue"]');
    const queue = ctx.page.locator('[data-page="printQueue"]');
    await queue.locator('[data-filter="all"]').click();
    const [held] = await query(ctx.station, `SELECT job_id FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${ctx.pack.id}:%' AND state = 'uncertain'`);
    const card = queue.locator(`[data-job-id="${held.job_id}"]`);
    await card.waitFor();
    assert.equal(await card.locator('[data-testid="job-state"]').innerText(), 'Ждёт в принтере');
    const reason = await card.locator('[data-testid="job-reason"]').innerText();
    assert.match(reason, /^Принтер на паузе\. Этикетка ждёт в принтере/);
    assert.doesNotMatch(reason, /могла быть напечатана/);
    assert.match(await card.locator('[data-testid="job-pack"]').innerText(), new RegExp(`^Упаковка №${ctx.pack.number} · `));
    // The queue's own retry asks as Повтор does: its title says the label waits in the printer,
    // as its text does, and the printer's raw English answer is no line of the card.
    assert.equal(await card.locator('[data-testid="job-error"]').count(), 0);
    await screenshot(ctx.page, 'queue-held');
    await card.locator('[data-action="retry"]').click();
    const asked = ctx.page.getByRole('dialog');
    assert.equal(await asked.locator('#retry-title').innerText(), 'Этикетка ждёт в принтере');
    assert.match(await asked.innerText(), /Этикетка ждёт в принтере и напечатается, когда принтер будет готов/);
    assert.equal(await asked.locator('[data-action="retry-anyway"]').innerText(), 'Напечатать вторую копию');
    // The question names the pack as the card does, not the printer and the job's hash.
    assert.match(await asked.locator('[data-testid="retry-subject"]').innerText(), new RegExp(`^Упаковка №${ctx.pack.number} · `));
    assert.doesNotMatch(await asked.innerText(), new RegExp(held.job_id.slice(0, 8)));
    await asked.getByRole('button', { name: 'Назад' }).click();
    await asked.waitFor({ state: 'detached' });

    const sent = ctx.printer.connections.length;
    await card.locator('[data-action="cancel"]').click();
    const notice = queue.locator('[data-testid="queue-notice"]');
    await notice.waitFor();
    assert.match(await notice.innerText(), /станция не может|забрать этикетку из принтера станция не может/);
    assert.match(await notice.innerText(), new RegExp(`^Упаковка №${ctx.pack.number} · `));
    await card.locator('[data-testid="job-state"]', { hasText: 'Отменено' }).waitFor();
    assert.doesNotMatch(await card.locator('[data-testid="job-reason"]').innerText(), /^Задание отменено\.$/);
    assert.equal(ctx.printer.connections.length, sent);
  });

  it('prints the held label once more when the operator asks with the printer ready, and names it the last label', async () => {
    await ctx.page.click('[data-tab-id="weighing"]');
    ctx.printer.answerStatus(ZPL_READY_STATUS);
    // Once the chip heard the printer ready, Повтор asks about the label it held as one that
    // should have come out.
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    const from = ctx.printer.connections.length;
    await ctx.screen.locator('[data-testid="reprint"]').click();
    await question().waitFor();
    assert.equal(await question().getAttribute('data-question'), 'ask-released');
    await question().locator('[data-testid="reprint-anyway"]').click();
    await ctx.printer.waitForConnections(from, 1);
    await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${ctx.pack.number} ` }).waitFor();
    await ctx.screen.locator('[data-testid="reprint"]:enabled').waitFor();
    assert.equal(ctx.printer.connections.length, from + 1);
  });
});

// A printer whose answers cannot prove a label (one per chunk, only the first query, every query
// twice) has its labels judged by its TCP; what its answers say of its state still counts. The
// page's chip is the printer's state as last asked: a label it holds, stopped, is told held and
// the chip shows the stop; beside it the next load is not printed by itself but asks the printer
// again; a press is told held, and Повтор asks its held-label question before a second copy.
describe('a printer whose answers cannot prove a label, stopped', () => {
  const ctx = weighingStation({ answersStatus: true, rhythm: 'per-chunk' });
  const question = () => ctx.page.locator('[data-testid="reprint-unconfirmed"]');
  const chip = () => ctx.screen.locator('[data-testid="printer-status"]');
  const packs = async () => (await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack'))[0].count;
  const labels = () => ctx.printer.connections.filter((c) => /\^XA[\s\S]*\^XZ/.test(c.bytes.toString('latin1'))).length;
  const stops = [
    { what: 'paused', status: ZPL_PAUSED_STATUS, chip: 'Принтер: пауза', told: 'Принтер на паузе' },
    { what: 'out of paper', status: ZPL_READY_STATUS.replace('\x02030,0,0,', '\x02030,1,0,'), chip: 'Принтер: нет бумаги', told: 'В принтере нет бумаги' },
    { what: 'open', status: ZPL_READY_STATUS.replace('\x02000,0,0,', '\x02000,0,1,'), chip: 'Принтер: открыта крышка', told: 'У принтера открыта крышка' },
    { what: 'out of ribbon', status: ZPL_READY_STATUS.replace('\x02000,0,0,0,', '\x02000,0,0,1,'), chip: 'Принтер: нет ленты', told: 'В принтере нет красящей ленты' },
    { what: 'over temperature', status: ZPL_READY_STATUS.replace(',0,0,0\x03', ',0,0,1\x03'), chip: 'Принтер: сообщает об ошибке', told: 'Принтер сообщает об ошибке' },
  ];

  it('holds each label of a stopped printer in every rhythm, prints nothing by itself beside it and asks before a second copy', async () => {
    await chip().filter({ hasText: 'Принтер готов' }).waitFor();
    for (const rhythm of ['per-chunk', 'first-only', 'twice']) {
      ctx.printer.answerRhythm(rhythm);
      for (const stop of stops) {
        const what = `${rhythm}, ${stop.what}`;
        // Ready (asked again by the load itself after a stop): printed by itself, judged by its TCP.
        ctx.printer.answerStatus(ZPL_READY_STATUS);
        const printed = await ctx.weighPack(0.6);
        assert.equal(await ctx.settled(`record-pack:${printed.id}`), 'accepted', what);
        await chip().filter({ hasText: 'Принтер готов' }).waitFor();

        // Stopped since the page last asked: the next load goes, and its label is told held.
        ctx.printer.answerStatus(stop.status);
        const from = labels();
        const held = await ctx.weighPack(0.65);
        assert.equal(await ctx.settled(`record-pack:${held.id}`), 'uncertain', what);
        const heldText = await ctx.closeAlert();
        assert.match(heldText, new RegExp(`Упаковка №${held.number} записана\\. ${stop.told}: этикетка напечатается, когда принтер будет готов`), what);
        assert.doesNotMatch(heldText, /отправлена на печать/, what);
        await chip().filter({ hasText: stop.chip }).waitFor();

        // Beside the stopped chip a load is not printed by itself: the page asks the printer again.
        const before = await packs();
        const asked = ctx.printer.statusQueries;
        ctx.scale.set(0);
        await ctx.screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
        ctx.scale.set(0.7);
        await waitUntil(() => ctx.printer.statusQueries > asked, `${what}: the printer asked again`);
        await chip().filter({ hasText: stop.chip }).waitFor();
        // A press records the load and sends its label, told held: the only pack of this load.
        await ctx.screen.locator('[data-testid="print"]:enabled').click();
        await waitUntil(async () => (await packs()) === before + 1, `${what}: the pressed pack`);
        const [pressed] = await query(ctx.station, 'SELECT id, number FROM pack ORDER BY id DESC LIMIT 1');
        assert.equal(await ctx.settled(`record-pack:${pressed.id}`), 'uncertain', what);
        assert.match(await ctx.closeAlert(), new RegExp(`Упаковка №${pressed.number} записана\\. ${stop.told}:`), what);
        assert.equal(await packs(), before + 1, `${what}: a load printed by itself`);

        // Повтор asks about the held label first; only the agreed second copy goes, held too.
        await ctx.screen.locator('[data-testid="reprint"]').click();
        await question().waitFor();
        assert.equal(await question().getAttribute('data-question'), 'ask-held', what);
        assert.match(await question().innerText(), new RegExp(`${stop.told}\\. Этикетка ждёт в принтере`), what);
        await question().locator('[data-testid="reprint-cancel"]').click();
        await question().waitFor({ state: 'detached' });
        await ctx.screen.locator('[data-testid="reprint"]').click();
        await question().locator('[data-testid="reprint-anyway"]').click();
        const told = await ctx.closeAlert();
        assert.match(told, new RegExp(`${stop.told}\\. Повтор ждёт в принтере`), what);
        const repeats = await query(ctx.station, `SELECT state FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pressed.id}:%'`);
        assert.deepEqual(repeats.map((row) => row.state), ['uncertain'], what);
        await waitUntil(() => labels() === from + 3, `${what}: three labels at the printer`);
        assert.equal(labels(), from + 3, `${what}: a label more than the loads and the agreed copy`);
        ctx.scale.set(0);
        await ctx.screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
      }
    }
  });
});

describe('one press, one road', () => {
  const ctx = weighingStation({ answersStatus: true });

  it('prints one copy for two quick taps on Повтор, whatever the gap, and a further copy after it', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    const reprint = ctx.screen.locator('[data-testid="reprint"]');
    for (const [n, gapMs] of [0, 40, 300, 800].entries()) {
      // A pack of its own for each pair: the station's one-copy window is the pack's.
      const pack = await ctx.weighPack(0.6 + n / 100);
      assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'accepted');
      await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
      const from = ctx.printer.connections.length;
      // The printer answers behind the label only once both taps came: the second tap lands
      // while the repeat's print runs.
      ctx.printer.holdAnswers();
      await reprint.click();
      if (gapMs > 0) await ctx.page.waitForTimeout(gapMs);
      await reprint.click({ force: true, noWaitAfter: true });
      ctx.printer.releaseAnswers();
      // Every tap the page took has its answer once the button is free again.
      await ctx.screen.locator('[data-testid="reprint"]:enabled').waitFor();
      const repeats = await query(ctx.station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pack.id}:%'`);
      assert.equal(repeats[0].n, 1, `taps ${gapMs} ms apart made one repeat job`);
      await ctx.printer.waitForConnections(from, 1);
      assert.equal(ctx.printer.connections.length, from + 1, `taps ${gapMs} ms apart sent one copy`);
    }
  });

  it('takes no Повтор while the label of the pack is on its way, and asks once its printer said it holds it', async () => {
    const reprint = ctx.screen.locator('[data-testid="reprint"]');
    const from = ctx.printer.connections.length;
    ctx.printer.holdAnswers();
    const pack = await ctx.weighPack(0.65);
    await waitUntil(() => ctx.printer.answersWaiting === 1, 'the label at the printer, its answer held');
    // While its answer is awaited the print button says the label is on its way.
    await ctx.screen.locator('[data-testid="print"][aria-busy="true"]', { hasText: 'Отправка этикетки…' }).waitFor();
    // Pressed before the label's outcome is known, Повтор repeats nothing: not the label on its
    // way, not the one before it.
    await reprint.click({ force: true, noWaitAfter: true });
    ctx.printer.answerStatus(ZPL_PAUSED_STATUS);
    ctx.printer.releaseAnswers();
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'uncertain');
    assert.match(await ctx.closeAlert(), /Принтер на паузе: этикетка напечатается/);
    await reprint.click();
    const question = ctx.page.locator('[data-testid="reprint-unconfirmed"]');
    await question.waitFor();
    assert.equal(await question.getAttribute('data-question'), 'ask-held');
    await question.locator('[data-testid="reprint-cancel"]').click();
    await question.waitFor({ state: 'detached' });
    await waitUntil(() => ctx.printer.connections.length >= from + 1, 'the held label\'s connection closed');
    const repeats = await query(ctx.station, `SELECT COUNT(*) AS n FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:%' AND created_at_ms > (SELECT created_at_ms FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}')`);
    assert.equal(repeats[0].n, 0, 'no repeat went out');
    assert.equal(ctx.printer.connections.length, from + 1);
    ctx.printer.answerStatus(ZPL_READY_STATUS);
  });

  it('closes a box once for a double tap on Закрыть короб and says nothing untrue', async () => {
    const closeBox = ctx.screen.locator('[data-testid="close-box"]');
    await ctx.screen.locator('[data-testid="close-box"]:enabled').waitFor();
    const from = ctx.printer.connections.length;
    const [{ closed: before }] = await query(ctx.station, "SELECT COUNT(*) AS closed FROM boxes WHERE status = 'Closed'");
    await closeBox.dblclick();
    await ctx.screen.locator('[data-testid="units-in-box"]', { hasText: /^0\b/ }).waitFor();
    await ctx.screen.locator('[data-testid="reprint"]:enabled').waitFor();
    const [{ closed }] = await query(ctx.station, "SELECT COUNT(*) AS closed FROM boxes WHERE status = 'Closed'");
    assert.equal(closed, before + 1);
    assert.equal(await ctx.page.locator('[data-testid="station-alert"]').count(), 0, 'no alert after the second tap');
    await screenshot(ctx.page, 'double-tap-close-box');
    assert.ok(ctx.printer.connections.length - from <= 1, 'at most the one box label');
  });
});

describe('the first label after a start on a printer that never answers its status', () => {
  const ctx = weighingStation({ answersStatus: false });

  it('says the printer state is unknown rather than ready', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер: состояние неизвестно' }).waitFor();
    assert.equal(await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).count(), 0);
    const from = ctx.printer.connections.length;
    const pack = await ctx.weighPack(0.7);
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'accepted');
    await ctx.printer.waitForConnections(from, 1);
    // A printer that took a label is still of unknown state.
    await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
    assert.match(await ctx.screen.locator('[data-testid="printer-status"]').innerText(), /состояние неизвестно/);
  });

  it('prints a refused pack once: Повтор prints it, the queue shows the refused job done and sends it no more', async () => {
    await ctx.printer.refuse();
    let pack;
    try {
      pack = await ctx.weighPack(0.9);
      const key = `record-pack:${pack.id}`;
      // The page's own second try is the same job again, refused again: no duplicate refusal.
      assert.equal(await ctx.settled(key), 'failed');
      const text = await ctx.closeAlert();
      assert.match(text, new RegExp(`Упаковка №${pack.number} записана, но этикетка не напечатана`));
      assert.doesNotMatch(text, /IDEMPOTENCY_OUTCOME_UNCERTAIN/);
      const [{ attempts }] = await query(ctx.station, `SELECT attempt_count AS attempts FROM printer_delivery_jobs WHERE idempotency_key = '${key}'`);
      assert.equal(attempts, 2);
    } finally {
      await ctx.printer.listen();
    }
    const from = ctx.printer.connections.length;
    await ctx.screen.locator('[data-testid="reprint"]').click();
    const [repeat] = await ctx.printer.waitForConnections(from, 1);
    assert.match(repeat.bytes.toString('latin1'), /\^XA[\s\S]*\^XZ/);
    const repeats = await query(ctx.station, `SELECT job_id, state FROM printer_delivery_jobs WHERE idempotency_key LIKE 'record-repeat:${pack.id}:%'`);
    assert.equal(repeats.length, 1);
    await waitUntil(async () => (await query(ctx.station, `SELECT state FROM printer_delivery_jobs WHERE job_id = '${repeats[0].job_id}'`))[0].state === 'accepted', 'the repeat accepted');

    // The queue: nothing of the pack asks for attention; the refused job is done by the repeat,
    // without Повторить, and the repeat is listed with its pack.
    await ctx.page.click('[data-tab-id="printQueue"]');
    const queue = ctx.page.locator('[data-page="printQueue"]');
    const [refused] = await query(ctx.station, `SELECT job_id FROM printer_delivery_jobs WHERE idempotency_key = 'record-pack:${pack.id}'`);
    await queue.locator('[data-filter="all"]').click();
    const card = queue.locator(`[data-job-id="${refused.job_id}"]`);
    await card.waitFor();
    assert.equal(await card.locator('[data-testid="job-state"]').innerText(), 'Напечатано повтором');
    assert.match(await card.locator('[data-testid="job-reason"]').innerText(), /напечатана позже/);
    assert.equal(await card.locator('[data-action="retry"]').count(), 0);
    const repeatCard = queue.locator(`[data-job-id="${repeats[0].job_id}"]`);
    assert.match(await repeatCard.locator('[data-testid="job-pack"]').innerText(), new RegExp(`^Упаковка №${pack.number} · `));
    await screenshot(ctx.page, 'queue-after-reprint');
    await queue.locator('[data-filter="attention"]').click();
    assert.equal(await queue.locator(`[data-job-id="${refused.job_id}"]`).count(), 0);

    // Its retry asked of the back end directly is refused, and nothing reaches the printer.
    const printed = ctx.printer.connections.length;
    await assert.rejects(command(ctx.station, 'desktop_printer_retry_durable', { payload: { jobId: refused.job_id } }), /already has its label/);
    assert.equal(ctx.printer.connections.length, printed);
    assert.deepEqual(await ctx.jobStates(`record-pack:${pack.id}`), ['failed']);
  });

  it('does not cut the rail\'s page names at 1366×768', async () => {
    await ctx.page.setViewportSize({ width: 1366, height: 768 });
    const cut = await ctx.page.locator('nav [data-tab-id] span').evaluateAll((spans) => spans.filter((span) => span.scrollWidth > span.clientWidth + 1 || span.scrollHeight > span.clientHeight + 1).map((span) => span.textContent));
    assert.deepEqual(cut, []);
    assert.equal(await ctx.page.locator('[data-tab-id="printerDiagnostics"]').innerText(), 'Диагностика принтеров');
  });
});

describe('a load put on while the previous pack\'s label is still on its way', () => {
  const ctx = weighingStation({ answersStatus: true });

  it('is recorded and printed once that label settled, with the load still on the pan', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    const from = ctx.printer.connections.length;
    // The first label goes into the printer's network stack and is never read: its road waits
    // for an answer that does not come.
    ctx.printer.arm('never-read');
    const first = await ctx.weighPack(0.8);
    ctx.scale.set(0);
    await ctx.screen.locator('[data-testid="weight-gross"]', { hasText: '0.000' }).waitFor();
    ctx.scale.set(0.9);
    await ctx.screen.locator('[data-testid="weight-gross"]', { hasText: '0.900' }).waitFor();
    // Still on its way: drawn in the page (no job yet), queued or sent and waiting for an answer.
    const [onItsWay] = await ctx.jobStates(`record-pack:${first.id}`);
    assert.ok(onItsWay === undefined || ['queued', 'sending'].includes(onItsWay), `the first label is still on its way (${onItsWay})`);
    const [{ count }] = await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack');
    assert.equal(count, 1, 'the second load waits for the first label');

    assert.equal(await ctx.settled(`record-pack:${first.id}`), 'uncertain');
    // The alert telling of the first label opens as its print ends, and the load waits beneath it:
    // a second label printed meanwhile would be the one Повтор repeats after the alert.
    await ctx.page.locator('[data-testid="station-alert"]').waitFor();
    const [{ count: beneath }] = await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack');
    assert.equal(beneath, 1, 'nothing recorded beneath the alert');
    assert.match(await ctx.closeAlert(), new RegExp(`Упаковка №${first.number} записана, но отправка этикетки не подтверждена`));
    // Recorded with what the first print left: a render made while it ran holds the first number.
    await waitUntil(async () => (await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack'))[0].count === 2, 'the second pack record');
    const [second] = await query(ctx.station, 'SELECT id, weight_brutto FROM pack ORDER BY id DESC LIMIT 1');
    assert.equal(second.weight_brutto, 0.9);
    assert.equal(await ctx.settled(`record-pack:${second.id}`), 'accepted');
    const [label] = await ctx.printer.waitForConnections(from + 1, 1);
    assert.equal(label.behaviour, 'print');
    // Once: the load stays on the pan and prints nothing more.
    const polled = ctx.scale.polls;
    await waitUntil(() => ctx.scale.polls >= polled + 10, 'ten more polls of the scale');
    const [{ count: after }] = await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack');
    assert.equal(after, 2);
  });
});

describe('the first label of a start at a bitmap (EPL) printer', () => {
  const ctx = weighingStation({
    answersStatus: false,
    protocol: 'epl',
    // The station's screens are held on their way until the page's label drawing is ready: a
    // drawing begun only once a screen loaded its printer settings never gets ready, and the
    // screen never opens.
    prepare: async (page, ctx) => {
      ctx.workers = [];
      ctx.heldScreens = [];
      page.on('worker', (worker) => ctx.workers.push(worker.url()));
      page.on('console', (message) => {
        if (!/label drawing ready/.test(message.text())) return;
        ctx.drawingReady = true;
        for (const route of ctx.heldScreens.splice(0)) void route.continue();
      });
      await page.route(/\/assets\/(WeighingPage|FixedWeightPage|PrintJobPage)-[^/]*\.js$/, (route) => (ctx.drawingReady ? route.continue() : ctx.heldScreens.push(route)));
    },
  });

  it('has the page\'s label drawing ready as the page starts, before its screen opened and before any press', async () => {
    await waitUntil(() => ctx.drawingReady === true, 'the label drawing made ready', 60_000);
    assert.ok(
      ctx.workers.some((url) => /rasterWorker/.test(url)),
      `the rasteriser's worker was started: ${ctx.workers.join(', ')}`,
    );
    const [{ count }] = await query(ctx.station, 'SELECT COUNT(*) AS count FROM pack');
    assert.equal(count, 0, 'no pack was weighed yet');
    assert.equal(ctx.printer.connections.length, 0, 'no label went to the printer yet');
    const pack = await ctx.weighPack(0.75);
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'accepted');
    const [label] = await ctx.printer.waitForConnections(0, 1);
    assert.match(label.bytes.toString('latin1'), /^N\nq\d+\nQ\d+,\d+\nGW0,0,/, 'the label went as an EPL bitmap');
  });
});

describe('the first label at a printer that never answers, pressed while the page still asks its status', () => {
  const ctx = weighingStation({
    answersStatus: false,
    // The page's status question is held on its way to the back end until the test lets it go.
    // The station's screens are held until the page asked: it asks as it starts, not once a
    // screen has loaded its printer settings (then the screen would never open).
    prepare: async (page, ctx) => {
      ctx.questions = [];
      ctx.heldScreens = [];
      await page.route(/\/assets\/(WeighingPage|FixedWeightPage|PrintJobPage)-[^/]*\.js$/, (route) => (ctx.questions.length > 0 ? route.continue() : ctx.heldScreens.push(route)));
      await page.route('**/ipc/desktop_printer_query_status', (route) => {
        ctx.questions.push(route);
        for (const screen of ctx.heldScreens.splice(0)) void screen.continue();
      });
    },
  });

  it('does not wait for the page\'s question: the label waits for the one question the delivery asks', async () => {
    await waitUntil(() => ctx.questions.length === 1, 'the page asking the printer\'s status');
    const pack = await ctx.weighPack(0.7);
    assert.equal(await ctx.settled(`record-pack:${pack.id}`), 'accepted');
    const [label] = await ctx.printer.waitForConnections(0, 1);
    assert.equal(label.statusBefore, 1, 'one status question was asked before the first label');
    assert.equal(ctx.questions.length, 1, 'the page\'s question is still on its way');
    // Let go, the page's question gets no answer either: the chip says the state is unknown.
    await ctx.questions[0].continue();
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер: состояние неизвестно' }).waitFor();
    await waitUntil(() => ctx.printer.statusQueries === 2, 'the page\'s question at the printer');
  });
});

describe('a refused label whose page tries it once more', () => {
  const ctx = weighingStation({
    answersStatus: true,
    // The page's second try is held on its way, when the test asks it, until the station's word
    // that the label did not print has reached the page too.
    prepare: async (page, ctx) => {
      ctx.sends = 0;
      ctx.failedRead = false;
      // A request the page's close cuts off on its way is nobody's failure.
      const cutOff = () => {};
      await page.route('**/ipc/desktop_printer_send_fallback_raw', (route) => {
        ctx.sends += 1;
        if (ctx.holdSecond && ctx.sends === 2) ctx.second = route;
        else route.continue().catch(cutOff);
      });
      await page.route('**/ipc/desktop_printer_last_pack_label', async (route) => {
        try {
          const response = await route.fetch();
          const body = await response.text();
          if (ctx.holdSecond && /"failed":\s*true/.test(body)) ctx.failedRead = true;
          await route.fulfill({ response, body });
        } catch {
          cutOff();
        }
      });
    },
  });

  it('says nothing of a label not printed while that try is on its way, and names it printed once it printed', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    await ctx.printer.refuse();
    ctx.sends = 0;
    ctx.holdSecond = true;
    const labels = () => ctx.printer.connections.filter((c) => /\^XA/.test(c.bytes.toString('latin1'))).length;
    const before = labels();
    let pack;
    try {
      pack = await ctx.weighPack(0.9);
      await waitUntil(() => ctx.failedRead && ctx.second, 'the station saying the label did not print, the second try held');
    } finally {
      await ctx.printer.listen();
    }
    await ctx.second.continue();
    const key = `record-pack:${pack.id}`;
    await waitUntil(async () => (await ctx.jobStates(key)).includes('accepted'), 'the second try accepted');
    assert.deepEqual(await ctx.jobStates(key), ['accepted']);
    await ctx.screen.locator('[data-testid="last-printed"]', { hasText: `№${pack.number} ` }).waitFor();
    assert.equal(await ctx.page.locator('[data-testid="station-alert"]').count(), 0, 'no word of a label not printed');
    assert.equal(labels(), before + 1, 'one label at the printer');
    await ctx.page.unrouteAll({ behavior: 'wait' });
  });
});

describe('a label at its printer, its answer not yet in, when the station stops twice in a row', () => {
  const ctx = weighingStation({ answersStatus: true });

  it('names it as maybe on paper after a kill and a clean stop alike, prints nothing by itself, and asks before a copy', async () => {
    await ctx.screen.locator('[data-testid="printer-status"]', { hasText: 'Принтер готов' }).waitFor();
    const labels = () => ctx.printer.connections.filter((c) => /\^XA/.test(c.bytes.toString('latin1'))).length;
    const before = labels();
    ctx.printer.holdAnswers();
    const pack = await ctx.weighPack(0.71);
    const key = `record-pack:${pack.id}`;
    await waitUntil(() => ctx.printer.answersWaiting === 1, 'the label at the printer, its answer held');
    // The printer took the label; the station dies before its answer, and the printer's
    // connection ends with it.
    await ctx.context.close();
    await ctx.station.crashAndRestart();
    ctx.printer.releaseAnswers();
    await waitUntil(() => labels() === before + 1, 'the label\'s connection closed at the printer');
    const row = () => ctx.page.locator('[data-testid="unlabelled-pack"]', { hasText: `№${pack.number} ·` });
    const open = async () => {
      ({ page: ctx.page, context: ctx.context } = await openPage(ctx.browser, ctx.station.pageUrl()));
      await row().waitFor();
      return (await row().locator('[data-testid="unlabelled-pack-reason"]').innerText()).trim();
    };
    const said = await open();
    assert.match(said, new RegExp(`^Этикетка упаковки №${pack.number} могла быть напечатана: принтер не подтвердил её. Посмотрите на принтер, прежде чем печатать её снова`));
    // Stopped again, cleanly, before anyone answered: named in the same words, printed by nobody.
    await ctx.context.close();
    await ctx.station.restart();
    assert.equal(await open(), said, 'the same words after a second stop');
    assert.equal(labels(), before + 1, 'nothing printed by itself');
    assert.deepEqual(await ctx.jobStates(key), ['uncertain']);
    const [owed] = await query(ctx.station, `SELECT settled, may_be_on_paper FROM due_labels WHERE label_key = '${key}'`);
    assert.deepEqual({ ...owed }, { settled: null, may_be_on_paper: 1 });
    await screenshot(ctx.page, 'owed-label-at-printer-after-two-stops');
    // Печать asks first, since the label may be on paper; Отмена sends nothing and keeps it listed.
    await row().getByRole('button', { name: 'Печать' }).click();
    await row().filter({ hasText: 'Эта этикетка могла уже выйти на принтере' }).waitFor();
    await row().getByRole('button', { name: 'Отмена' }).click();
    await row().getByRole('button', { name: 'Печать' }).waitFor();
    assert.equal(labels(), before + 1, 'Отмена sent nothing');
    // Asked for, one copy more, and the label is owed no more, after a further stop too.
    await row().getByRole('button', { name: 'Печать' }).click();
    await row().getByRole('button', { name: 'Напечатать ещё раз' }).click();
    await row().waitFor({ state: 'detached' });
    await waitUntil(() => labels() === before + 2, 'one copy more at the printer');
    await waitUntil(async () => (await query(ctx.station, `SELECT settled FROM due_labels WHERE label_key = '${key}'`))[0].settled === 'printed', 'the label owed no more');
    await ctx.context.close();
    await ctx.station.restart();
    ({ page: ctx.page, context: ctx.context } = await openPage(ctx.browser, ctx.station.pageUrl()));
    await ctx.page.locator('[data-testid="weighing-page"] [data-testid="scale-status"]', { hasText: /Подключено/ }).waitFor();
    assert.equal(await ctx.page.locator('[data-testid="unlabelled-pack"]').count(), 0, 'nothing listed after the copy');
    assert.equal(labels(), before + 2, 'nothing more printed');
  });
});
