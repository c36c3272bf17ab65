import { describe, expect, it, vi } from 'vitest';
import { discoveryEffect, formatStationNumber, isDemoStation, parseStationNumber } from '../src/app/stationState';
import { daysInMonth, keypadValue, leadingBlanks, shiftMonth } from '../src/dialogs/calendar';
import { keyCharacter, LAYOUT_ROWS } from '../src/dialogs/keyboard';
import { loadErrorText } from '../src/dialogs/DeleteItemsDialog';
import { translate } from '../src/i18n/lookup';
import { openBoxPage, switchBlockedLines } from '../src/operator/operator';
import { cancelLeavesLabelInPrinter, createDebouncer, filterCount, FILTERS, formatUpdatedAt, heldReason, jobsForFilter, jobWords, printersToAsk, labelledLater, packCaption, printerCardTone, printerCheckWords, reasonKey, retryable, shortJobId, toSummary, type QueueJob } from '../src/pages/printQueue/queueRules';
import { firstFailure, serverStatusOf } from '../src/pages/runtimeCheck/runtimeChecks';
import { containerText, extraDataObject, filterProducts } from '../src/shared/products';
import { formatBackupSize, statusAfterCheck } from '../src/pages/settings/updatesRules';

const t = (key: string, values?: Record<string, string | number>) => translate('ru', key, values);

describe('app shell station state', () => {
  it.each([
    [7, '07'],
    ['123', '123'],
    ['12abc', '12'],
    ['abc', '--'],
    [null, '--'],
  ])('station number %s shows as %s', (raw, shown) => {
    expect(formatStationNumber(parseStationNumber(raw))).toBe(shown);
  });

  it('counts a demo- station uuid as demo mode', () => {
    expect(isDemoStation(false, 'demo-42')).toBe(true);
    expect(isDemoStation(false, 'a-demo-42')).toBe(false);
    expect(isDemoStation(true, null)).toBe(true);
  });

  it('reads discovery events', () => {
    expect(discoveryEffect({ status: 'disconnected', type: 'server-found' })).toEqual({ kind: 'status', status: 'disconnected' });
    // An announcement is no word of the station's: it leaves the status as the station told it.
    expect(discoveryEffect({ type: 'server-found', ip: '10.0.0.9', port: 8000 })).toEqual({ kind: 'ignore' });
    expect(discoveryEffect({ type: 'station-found' })).toEqual({ kind: 'ignore' });
    expect(discoveryEffect(null)).toEqual({ kind: 'ignore' });
  });
});

describe('operator switch refusal', () => {
  it.each([
    [{ ok: false, openBoxCount: 0, openPalletCount: 2 }, ['Закройте открытую паллету — напечатайте паллетный лист.']],
    [{ ok: false, openBoxCount: 1, openBoxNumber: '', openPalletCount: 0 }, ['Закройте открытый короб №? (или удалите его в разделе удаления).']],
    [{ ok: false, openBoxCount: 1, openBoxNumber: 'B-7', openPalletCount: 1 }, ['Закройте открытый короб №B-7 (или удалите его в разделе удаления).', 'Закройте открытую паллету — напечатайте паллетный лист.']],
    [{ ok: false }, ['Сначала закройте открытые короба и паллеты.']],
    // The box is named with the screen that shows it.
    [{ ok: false, openBoxCount: 1, openBoxNumber: '3', openBoxScreen: 'fixed_weight', openPalletCount: 0 }, ['Закройте открытый короб №3 на экране «Фикс. вес» (или удалите его в разделе удаления).']],
    [{ ok: false, openBoxCount: 1, openBoxNumber: '5', openBoxScreen: 'weighing', openPalletCount: 0 }, ['Закройте открытый короб №5 на экране «Весовой товар» (или удалите его в разделе удаления).']],
  ])('%j lists its lines', (reply, lines) => {
    expect(switchBlockedLines(reply, t)).toEqual(lines);
  });

  it('takes the operator to the screen that shows the open box, when one does', () => {
    expect([openBoxPage({ ok: false, openBoxCount: 1, openBoxScreen: 'fixed_weight' }), openBoxPage({ ok: false, openBoxCount: 1, openBoxScreen: 'weighing' }), openBoxPage({ ok: false, openBoxCount: 1, openBoxScreen: null }), openBoxPage({ ok: false, openBoxCount: 0, openBoxScreen: 'weighing' })]).toEqual(['fixedWeight', 'weighing', null, null]);
  });
});

describe('keypad and date picker', () => {
  it('edits the typed text without limits', () => {
    expect(['1', '2', '3'].reduce(keypadValue, '')).toBe('123');
    expect(keypadValue('', '⌫')).toBe('');
    expect(keypadValue('12', 'C')).toBe('');
  });

  it('starts weeks on Monday and steps across years', () => {
    expect(leadingBlanks({ year: 2023, month: 9 })).toBe(6); // 1 October 2023 is a Sunday
    expect(leadingBlanks({ year: 2024, month: 0 })).toBe(0); // 1 January 2024 is a Monday
    expect(daysInMonth({ year: 2024, month: 1 })).toBe(29);
    expect(shiftMonth({ year: 2024, month: 0 }, -1)).toEqual({ year: 2023, month: 11 });
    expect(shiftMonth({ year: 2024, month: 11 }, 1)).toEqual({ year: 2025, month: 0 });
  });

  it('types upper case and "_" with shift', () => {
    expect(LAYOUT_ROWS.ru[1]).toHaveLength(12);
    expect(keyCharacter('-', true)).toBe('_');
    expect(keyCharacter('ж', true)).toBe('Ж');
    expect(keyCharacter('q', false)).toBe('q');
  });
});

describe('products', () => {
  const products = [
    { id: 1, name: 'Сыр', article: 'АБ-12' },
    { id: 2, name: 'Колбаса аб', article: null },
    { id: 3, name: 'Milk', article: 'M-1' },
  ];

  it('matches name or article case-insensitively, keeping order', () => {
    expect(filterProducts(products, 'аб').map((p) => p.id)).toEqual([1, 2]);
    expect(filterProducts(products, '').map((p) => p.id)).toEqual([1, 2, 3]);
  });

  it('names a container only for an id of the same type and value', () => {
    const containers = [{ id: 5, name: 'Лоток', weight: 12 }];
    expect(containerText(5, containers, t)).toBe('Лоток (12 г)');
    expect(containerText('5', containers, t)).toBe('#5');
    expect(containerText(null, containers, t)).toBe('—');
  });

  it('shows extra data only for an object with keys', () => {
    expect(extraDataObject('{"fat":"45%"}')).toEqual({ fat: '45%' });
    expect(extraDataObject('{not json')).toBeNull();
    expect(extraDataObject('{}')).toBeNull();
    expect(extraDataObject('[1]')).toBeNull();
  });
});

describe('delete dialog', () => {
  it('explains load failures', () => {
    expect(loadErrorText(new Error('No handler registered for x'), 'fallback')).toBe('Internal Error: IPC Handler missing. Please restart app.');
    expect(loadErrorText(new Error('database is locked'), 'fallback')).toBe('database is locked');
    expect(loadErrorText({}, 'fallback')).toBe('fallback');
  });
});

describe('print queue', () => {
  const job = (jobId: string, state: QueueJob['state']): QueueJob => ({ jobId, state });
  const jobs = [job('a', 'failed'), job('b', 'uncertain'), job('c', 'queued'), job('d', 'sending'), job('e', 'accepted'), job('f', 'cancelled')];

  it('lists jobs by filter and counts from the summary', () => {
    expect(jobsForFilter(jobs, 'attention').map((j) => j.jobId)).toEqual(['a', 'b']);
    expect(jobsForFilter(jobs, 'active').map((j) => j.jobId)).toEqual(['c', 'd']);
    expect(jobsForFilter(jobs, 'accepted').map((j) => j.jobId)).toEqual(['e']);
    expect(jobsForFilter(jobs, 'all')).toHaveLength(6);
    const summary = toSummary({ failed: 300, uncertain: 5, queued: 1, total: 900, maxListJobs: 'x' });
    expect(FILTERS.map((f) => f.count(summary))).toEqual([305, 1, 0, 900]);
    expect(summary.maxListJobs).toBe(200);
  });

  it('shows a pack label printed since by a later job as done, without Повторить', () => {
    const cases: Array<{ job: QueueJob; done: boolean; retry: boolean }> = [
      { job: { jobId: 'a', state: 'failed', labelledBy: 'r' }, done: true, retry: false },
      { job: { jobId: 'b', state: 'uncertain', labelledBy: 'r' }, done: true, retry: false },
      { job: { jobId: 'c', state: 'cancelled', labelledBy: 'r' }, done: true, retry: false },
      { job: { jobId: 'd', state: 'failed' }, done: false, retry: true },
      { job: { jobId: 'e', state: 'uncertain', labelledBy: '' }, done: false, retry: true },
      { job: { jobId: 'f', state: 'accepted', labelledBy: 'r' }, done: false, retry: false },
    ];
    for (const { job: entry, done, retry } of cases) {
      expect(labelledLater(entry), entry.jobId).toBe(done);
      expect(retryable(entry), entry.jobId).toBe(retry);
    }
    // The jobs that ask for the operator are those still without a label, and so is their count.
    expect(jobsForFilter(cases.map((c) => c.job), 'attention').map((j) => j.jobId)).toEqual(['d', 'e']);
    const summary = toSummary({ failed: 3, uncertain: 1, accepted: 1, cancelled: 1, total: 6 });
    expect(FILTERS.map((f) => filterCount(f, summary, cases.map((c) => c.job)))).toEqual([2, 0, 1, 6]);
    for (const lang of ['ru', 'uk', 'de', 'en']) expect(translate(lang, 'queue.labelledLater', { id: 'r' }), lang).toMatch(/\(.*r\)/);
  });

  it('shortens job ids longer than 18 characters', () => {
    expect(shortJobId('123456789012345678')).toBe('123456789012345678');
    expect(shortJobId('1234567890123456789')).toBe('12345678…456789');
  });

  it('names a pack label by its pack and tells why a job did not print in the page language', () => {
    const ru = (key: string, values?: Record<string, string | number>) => translate('ru', key, values);
    const packJob: QueueJob = { jobId: 'j', state: 'uncertain', lastError: 'DELIVERY_UNCERTAIN: connection reset', pack: { number: '12', productName: 'Филе', netWeightKg: 0.75 } };
    expect(packCaption(packJob, ru)).toBe('Упаковка №12 · Филе · 0.750 кг');
    expect(packCaption({ ...packJob, pack: { number: '3', productName: '', netWeightKg: 1 } }, (k, v) => translate('en', k, v))).toBe('Pack №3 · — · 1.000 kg');
    expect(packCaption({ jobId: 'x', state: 'failed' }, ru)).toBeNull();
    const reasons = ['uncertain', 'failed', 'cancelled', 'accepted', 'queued'].map((state) => reasonKey(state) && ru(reasonKey(state)!));
    expect(reasons[0]).toMatch(/могла быть напечатана/);
    expect(reasons[1]).toMatch(/не отправлена/);
    expect(reasons.slice(2)).toEqual([expect.any(String), null, null]);
  });

  it('tells a label the printer holds from one that may be on paper, and what a cancel leaves in the printer', () => {
    const cases: Array<{ job: QueueJob; held: string | null; leftInPrinter: boolean }> = [
      { job: { jobId: 'a', state: 'uncertain', connection: 'tcp', lastError: 'the printer is paused: the label will print when it is ready' }, held: 'paused', leftInPrinter: true },
      { job: { jobId: 'b', state: 'uncertain', connection: 'tcp', lastError: 'the printer is out of paper: the label will print when it is ready' }, held: 'paper_out', leftInPrinter: true },
      { job: { jobId: 'c', state: 'uncertain', connection: 'tcp', lastError: 'the printer is open: the label will print when it is ready' }, held: 'head_open', leftInPrinter: true },
      { job: { jobId: 'c2', state: 'uncertain', connection: 'tcp', lastError: 'the printer is out of ribbon: the label will print when it is ready' }, held: 'ribbon_out', leftInPrinter: true },
      { job: { jobId: 'c3', state: 'uncertain', connection: 'tcp', lastError: 'the printer is in an error state: the label will print when it is ready' }, held: 'error', leftInPrinter: true },
      { job: { jobId: 'd', state: 'uncertain', connection: 'tcp', lastError: 'DELIVERY_UNCERTAIN: TCP printer write: connection reset' }, held: null, leftInPrinter: true },
      { job: { jobId: 'e', state: 'failed', connection: 'tcp', lastError: 'connection refused' }, held: null, leftInPrinter: false },
      { job: { jobId: 'f', state: 'queued', connection: 'tcp' }, held: null, leftInPrinter: false },
      { job: { jobId: 'g', state: 'cancelled', connection: 'tcp', lastError: 'the printer is paused: the label will print when it is ready' }, held: null, leftInPrinter: false },
    ];
    for (const { job, held, leftInPrinter } of cases) {
      expect(heldReason(job), job.jobId).toBe(held);
      expect(cancelLeavesLabelInPrinter(job), job.jobId).toBe(leftInPrinter);
    }
    const ru = translate('ru', 'queue.reason.held', { hold: translate('ru', 'ws.hold.paused') });
    expect(ru).toMatch(/^Принтер на паузе\. Этикетка ждёт в принтере/);
    expect(ru).not.toMatch(/могла быть напечатана/);
    for (const lang of ['ru', 'uk', 'de', 'en']) expect(translate(lang, 'queue.cancelledInPrinter'), lang).not.toBe(translate(lang, 'queue.reason.cancelled'));
    // A cancelled job that went to a TCP printer is not called simply cancelled.
    expect(reasonKey('cancelled', { connection: 'tcp', attemptCount: 1 })).toBe('queue.reason.cancelledTcp');
    expect(reasonKey('cancelled', { connection: 'tcp', attemptCount: 0 })).toBe('queue.reason.cancelled');
    expect(reasonKey('cancelled', { connection: 'windows_driver', attemptCount: 1 })).toBe('queue.reason.cancelled');
  });

  it('tells a held label as let out only on a ready answer asked after the hold, and asks its printer until then', () => {
    const held: QueueJob = { jobId: 'h', state: 'uncertain', printerId: 'pack', updatedAtMs: 1_000, lastError: 'the printer is paused: the label will print when it is ready' };
    const cases: Array<[string, Record<string, number>, string, string | null]> = [
      ['never answered ready', {}, 'queue.state.held', 'queue.reason.held'],
      ['ready before the label was held', { pack: 900 }, 'queue.state.held', 'queue.reason.held'],
      ['ready after', { pack: 1_200 }, 'queue.state.uncertain', 'queue.reason.released'],
      ['another printer ready', { box: 1_200 }, 'queue.state.held', 'queue.reason.held'],
    ];
    const configs = { packPrinter: { id: 'pack', active: true, connection: 'tcp', ip: '127.0.0.1', port: 9100 }, boxPrinter: { id: 'box', active: false, connection: 'tcp', ip: '', port: 9100 } };
    for (const [name, ready, state, reason] of cases) {
      expect(jobWords(held, ready), name).toMatchObject({ stateKey: state, reasonKey: reason });
      expect(printersToAsk([held], configs, ready), name).toEqual(reason === 'queue.reason.held' ? ['packPrinter'] : []);
    }
    expect(printersToAsk([{ ...held, printerId: 'box' }], configs, {})).toEqual([]);
  });

  it('writes the queue time in the page language on a 24-hour clock, whatever the browser speaks', () => {
    const afternoon = new Date(2026, 11, 18, 15, 4, 5).getTime();
    for (const lang of ['ru', 'uk', 'de', 'en']) {
      const text = formatUpdatedAt(afternoon, lang);
      expect(text, lang).toMatch(/15:04:05/);
      expect(text, lang).not.toMatch(/PM|AM/);
      expect(text, lang).toMatch(/18/);
    }
    expect(formatUpdatedAt(undefined, 'ru')).toBe('—');
  });

  it('colours printer cards', () => {
    expect(printerCardTone(undefined)).toBe('neutral');
    expect(printerCardTone({ reachable: false, status: 'ready' })).toBe('red');
    expect(printerCardTone({ reachable: true, status: 'paper-out' })).toBe('red');
    expect(printerCardTone({ reachable: true, status: 'paused' })).toBe('amber');
    expect(printerCardTone({ reachable: true, status: 'ready' })).toBe('green');
  });

  it('tells the printer check in the page language, the raw answer kept beneath', () => {
    const cases: Array<[string, { status?: string; details?: string[] }, { state: string; line: string | null }]> = [
      ['no answer', { status: 'unknown', details: ['status command sent; readiness is unknown because no response arrived'] }, { state: 'Неизвестно', line: 'Принтер не ответил на запрос состояния: готов ли он, неизвестно.' }],
      ['ready', { status: 'ready' }, { state: 'Готов', line: null }],
      ['out of paper', { status: 'paper-out' }, { state: 'Нет бумаги', line: null }],
      ['offline', { status: 'offline' }, { state: 'Недоступен', line: null }],
    ];
    for (const [name, report, words] of cases) expect(printerCheckWords(report, t), name).toEqual(words);
  });

  it('reloads once for a burst of job events', () => {
    vi.useFakeTimers();
    const run = vi.fn();
    const debouncer = createDebouncer(run, 120);
    for (let i = 0; i < 20; i++) {
      debouncer.trigger();
      vi.advanceTimersByTime(5);
    }
    vi.advanceTimersByTime(120);
    expect(run).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });
});

describe('runtime check', () => {
  const good = { scaleConfig: {}, numberingConfig: {}, printerConfig: {}, counters: {}, network: { workerRunning: true }, ingress: { workerRunning: true } };
  it.each([
    [{}, null],
    [{ printerConfig: [] }, 'Backend storage вернул некорректную конфигурацию'],
    [{ counters: null }, 'Операционный SQLite вернул некорректные счётчики'],
    [{ network: { workerRunning: false } }, 'Фоновый сетевой worker не запущен'],
    [{ ingress: { workerRunning: false } }, 'HTTP-вход синхронизации не запущен'],
  ])('%j fails with %s', (change, failure) => {
    expect(firstFailure({ ...good, ...change })).toBe(failure);
  });

  it('takes only connected or disconnected as server status', () => {
    expect(serverStatusOf({ status: 'connected' })).toBe('connected');
    expect(serverStatusOf('disconnected')).toBe('disconnected');
    expect(serverStatusOf({ status: 'searching' })).toBeNull();
  });
});

describe('updates panel', () => {
  it('formats backup sizes', () => {
    expect(formatBackupSize(1023)).toBe('1023 B');
    expect(formatBackupSize(1536)).toBe('1.5 KB');
    expect(formatBackupSize(5 * 1024 * 1024)).toBe('5.0 MB');
  });

  it('offers no download for an incompatible update', () => {
    expect(statusAfterCheck({ available: true, compatible: false })).toBe('incompatible');
    expect(statusAfterCheck({ available: true })).toBe('available');
    expect(statusAfterCheck({ available: false })).toBe('up-to-date');
  });
});
