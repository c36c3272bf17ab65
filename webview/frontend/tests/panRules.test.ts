import { describe, expect, it, vi } from 'vitest';
import { OpenDialogs } from '../src/dialogs/openDialogs';
import { translate } from '../src/i18n/lookup';
import { type AutomaticPrintState, automaticPrintDue, isNumberTaken, lastPrintedShown, type PanLoad, panHoldReason, panHoldText, panRefusalOf, parsePanLoad } from '../src/station/panLoad';
import { printLoad } from '../src/station/stationActions';
import { NO_LABELS, type StationSnapshot, ZERO_COUNTERS } from '../src/station/stationTypes';

const t = (key: string, values?: Record<string, string | number>) => translate('ru', key, values);

const pan = (over: Partial<PanLoad> = {}): PanLoad => ({ loaded: true, seenEmpty: true, beforeStart: false, mayRecordByItself: true, pack: null, ...over });

describe('the open dialogs of the page', () => {
  it('counts every open dialog, tells its listeners, and closes each one once', () => {
    const dialogs = new OpenDialogs();
    const told = vi.fn();
    dialogs.subscribe(told);
    const picker = dialogs.open();
    const question = dialogs.open();
    picker();
    // A second close of the same dialog must not end the other one.
    picker();
    expect(dialogs.isOpen()).toBe(true);
    question();
    expect([dialogs.isOpen(), told.mock.calls.length]).toEqual([false, 4]);
  });
});

describe('the station pan, as the page reads it', () => {
  it('reads the pan and its refusals, and says why a load is not printed by itself', () => {
    expect(parsePanLoad({ loaded: true, seenEmpty: false, beforeStart: true, mayRecordByItself: false, pack: { packId: 9, number: '009' } })).toEqual(pan({ seenEmpty: false, beforeStart: true, mayRecordByItself: false, pack: { packId: 9, number: '009' } }));
    expect([parsePanLoad(null), parsePanLoad({ error: 'x' })]).toEqual([null, null]);
    expect(panRefusalOf({ success: false, panRefused: 'has-pack', panPack: { packId: 3, number: '003' } })).toEqual({ reason: 'has-pack', pack: { packId: 3, number: '003' } });
    expect(panRefusalOf({ success: false, panRefused: 'not-after-empty' })).toEqual({ reason: 'not-after-empty', pack: null });
    expect([panRefusalOf({ success: true, panRefused: 'has-pack' }), panRefusalOf({ success: false }), panRefusalOf({ success: false, panRefused: 'elsewhere' })]).toEqual([null, null, null]);

    const cases: Array<[string, PanLoad | null, string | null]> = [
      ['no pan known', null, null],
      ['an empty pan', pan({ loaded: false, mayRecordByItself: false }), null],
      ['a load that may be recorded by itself', pan(), null],
      ['a load with its pack', pan({ mayRecordByItself: false, pack: { packId: 11, number: '011' } }), 'У этого товара уже есть упаковка №011.'],
      ['a load there before the start', pan({ seenEmpty: false, beforeStart: true, mayRecordByItself: false }), 'Груз лежал на весах до запуска: сам он не печатается, ПЕЧАТЬ ЭТИКЕТКИ запишет его.'],
      ['a new item put on without an empty pan', pan({ seenEmpty: false, mayRecordByItself: false }), 'Новый товар положен без пустых весов: этикетки у него ещё нет, ПЕЧАТЬ ЭТИКЕТКИ запишет его.'],
    ];
    for (const [name, state, text] of cases) {
      const hold = panHoldReason(state);
      const shown = hold ? panHoldText(hold) : null;
      expect(shown ? t(shown.key, shown.values) : null, name).toBe(text);
    }
  });

  it('shows the last printed label only beside a load that is that pack, or beside no load', () => {
    const last = { kind: 'pack' as const, packId: 11 };
    const cases: Array<[string, PanLoad | null, boolean]> = [
      ['no pan known', null, true],
      ['an empty pan', pan({ loaded: false }), true],
      ['the labelled item', pan({ pack: { packId: 11, number: '011' } }), true],
      ['a new item with no pack yet', pan(), false],
      ['an item with another pack', pan({ pack: { packId: 12, number: '012' } }), false],
    ];
    for (const [name, state, shown] of cases) expect(lastPrintedShown(state, last), name).toBe(shown);
    expect(lastPrintedShown(pan({ pack: { packId: 12, number: '012' } }), { kind: 'box' }), 'a box label').toBe(true);
  });

  it('records by itself only a settled load the pan allows, with no dialog open, once per answer of the pan', () => {
    const answer = pan();
    const base: AutomaticPrintState = { screenAllows: true, dialogOpen: false, dialogOpenNow: false, printing: false, printingWhenRendered: false, settled: true, pan: answer, tried: null };
    const cases: Array<[string, Partial<AutomaticPrintState>, boolean]> = [
      ['a settled load after an empty pan', {}, true],
      ['a dialog open over the page', { dialogOpen: true }, false],
      // The alert telling of the print just ended, opened in the commit of the render checked.
      ['a dialog opened since the render the check belongs to', { dialogOpenNow: true }, false],
      ['a print running', { printing: true }, false],
      // Its render still holds the counters from before the print: the number of the print's pack.
      ['a print ended since the render the check belongs to', { printingWhenRendered: true }, false],
      ['a reading not yet settled', { settled: false }, false],
      ['the screen not allowing it (hidden, starting, off)', { screenAllows: false }, false],
      ['no answer of the pan', { pan: null }, false],
      ['the pan does not allow it', { pan: pan({ seenEmpty: false, mayRecordByItself: false }) }, false],
      ['the load has its pack', { pan: pan({ mayRecordByItself: false, pack: { packId: 1, number: '001' } }) }, false],
      ['this answer was tried already', { tried: answer }, false],
      // The page did not watch the pan empty (a login, another screen, a reload): the pan's word holds.
      ['a new answer after a tried one', { tried: pan() }, true],
    ];
    for (const [name, over, due] of cases) expect(automaticPrintDue({ ...base, ...over }), name).toBe(due);
  });

  it('knows the refusal of a number another live pack has', () => {
    expect([isNumberTaken(new Error('упаковка с номером «011» уже записана')), isNumberTaken(new Error('номер 011 уже занят другой упаковкой')), isNumberTaken('number 011 is already taken'), isNumberTaken(new Error('database is locked'))]).toEqual([true, true, true, false]);
  });
});

describe('a pack of the load on the pan', () => {
  const product = { id: 5, name: 'Сыр', article: '46', exp_date: 10, close_box_counter: 100 };
  const snapshot = (): StationSnapshot => ({
    product,
    containers: [],
    numbering: {},
    stationNumber: null,
    operator: null,
    labels: { ...NO_LABELS, packDoc: { elements: [] } },
    counters: { ...ZERO_COUNTERS, totalUnits: 10 },
    batch: '',
    markingDate: new Date(2026, 2, 5),
  });

  function screen(record: unknown) {
    const calls: Array<{ channel: string; payload: any }> = [];
    const invoke = vi.fn(async (channel: string, payload?: unknown) => {
      calls.push({ channel, payload });
      if (channel === 'get-latest-counters') return { totalUnits: 11 };
      if (channel === 'record-and-print') {
        if (record instanceof Error) throw record;
        return record;
      }
      return { outcome: 'sent' };
    });
    const shown = { alert: null as unknown, notice: null as unknown, counters: null as unknown, failed: null as unknown };
    const state = {
      t,
      invoke,
      product,
      pan: pan(),
      counters: snapshot().counters,
      packPrinter: { id: 'pack' },
      weighed: true,
      snapshot,
      probed: () => Promise.resolve(),
      setAlert: (alert: unknown) => (shown.alert = alert),
      setPanNotice: (notice: unknown) => (shown.notice = notice),
      setLabelOutcome: () => undefined,
      // The screen's counters are the station's: read again, never counted by the page.
      readCounters: async () => (shown.counters = await invoke('get-latest-counters')),
      choiceSettled: () => Promise.resolve(),
      store: { refresh: () => undefined, choose: () => undefined },
      fail: (error: unknown) => (shown.failed = error),
    };
    return { s: state as unknown as Parameters<typeof printLoad>[0], state, shown, calls };
  }

  it('sends how it was asked, takes the refusals of the pan without a second pack, and asks about a pressed load that has its pack', async () => {
    const hasPack = { success: false, panRefused: 'has-pack', panPack: { packId: 11, number: '011' } };
    const cases: Array<{ name: string; request: 'automatic' | 'press' | 'confirmed'; reply: unknown; asks: unknown; alert: unknown }> = [
      // The automatic print: quiet, the page says why beside the load (from the pan).
      { name: 'automatic, has pack', request: 'automatic', reply: hasPack, asks: null, alert: null },
      { name: 'automatic, before start', request: 'automatic', reply: { success: false, panRefused: 'before-start' }, asks: null, alert: null },
      { name: 'automatic, not after empty', request: 'automatic', reply: { success: false, panRefused: 'not-after-empty' }, asks: null, alert: null },
      { name: 'press, has pack', request: 'press', reply: hasPack, asks: { packId: 11, number: '011' }, alert: null },
      { name: 'confirmed press, nothing on the pan', request: 'confirmed', reply: { success: false, panRefused: 'no-load' }, asks: null, alert: 'Вес брутто должен быть больше нуля' },
    ];
    for (const c of cases) {
      const { s, shown, calls } = screen(c.reply);
      expect(await printLoad(s, 0.5, c.request), c.name).toEqual(c.asks);
      expect(calls[0].payload.record.pan, c.name).toBe(c.request);
      // One record asked, none of the label: the refusal recorded nothing.
      expect(calls.filter((call) => call.channel !== 'get-latest-counters').map((call) => call.channel), c.name).toEqual(['record-and-print']);
      expect([shown.alert, shown.failed], c.name).toEqual([c.alert, null]);
      // Another page or window recorded the pack: the counters are read again.
      await vi.waitFor(() => expect(shown.counters, c.name).toMatchObject({ totalUnits: 11 }));
    }
  });

  it('keeps the load when another live pack took its number: the counters are read again and nothing is retried by itself', async () => {
    for (const [request, taken] of [
      ['automatic', new Error('номер 00000011 уже занят')],
      ['press', { success: false, error: 'номер 00000011 уже занят' }],
    ] as const) {
      const { s, shown, calls } = screen(taken);
      expect(await printLoad(s, 0.5, request), request).toBeNull();
      await vi.waitFor(() => expect(shown.counters, request).toMatchObject({ totalUnits: 11 }));
      expect(calls.filter((call) => call.channel === 'record-and-print'), request).toHaveLength(1);
      const text = 'Номер №11 уже занят другой упаковкой: товар не записан. Счётчики обновлены, ПЕЧАТЬ ЭТИКЕТКИ запишет его со следующим номером.';
      if (request === 'automatic') {
        expect(shown.notice, request).toMatchObject({ key: 'ws.pan.numberTaken', values: { num: '11' } });
        expect(shown.alert, request).toBeNull();
      } else expect(shown.alert, request).toBe(text);
      expect(shown.failed, request).toBeNull();
    }
  });
});
