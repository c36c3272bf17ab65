import { describe, expect, it, vi } from 'vitest';
import { OwnPrints } from '../src/station/ownPrints';
import { RecordKeys } from '../src/station/recordKeys';
import { OpenDialogs } from '../src/dialogs/openDialogs';
import { translate } from '../src/i18n/lookup';
import { type LoadFacts, loadReason, reasonBadge, reasonLine } from '../src/station/loadReason';
import { isNumberTaken, lastPrintedShown, type PanLoad, panLiftsOf, panQuestionText, panRefusalOf, parsePanLoad } from '../src/station/panLoad';
import { autoPrintBadge } from '../src/station/printBadge';
import { printLoad } from '../src/station/stationActions';
import { NO_LABELS, type StationSnapshot, ZERO_COUNTERS } from '../src/station/stationTypes';

const t = (key: string, values?: Record<string, string | number>) => translate('ru', key, values);

const pan = (over: Partial<PanLoad> = {}): PanLoad => ({ loaded: true, seenEmpty: true, beforeStart: false, mayRecordByItself: true, ticket: null, pack: null, foundAt: null, nowKg: null, likely: null, noItem: false, itemFloorKg: null, ...over });
const packOf = (packId: number, number: string, grossKg: number | null = null) => ({ packId, number, grossKg });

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
  it('reads the pan and its refusals tolerantly, the keys either side may not send yet as null', () => {
    expect(parsePanLoad({ loaded: true, seenEmpty: false, beforeStart: true, mayRecordByItself: false, pack: { packId: 9, number: '009' } })).toEqual(pan({ seenEmpty: false, beforeStart: true, mayRecordByItself: false, pack: packOf(9, '009') }));
    expect(parsePanLoad({ loaded: true, seenEmpty: true, beforeStart: false, mayRecordByItself: false, foundAt: 'scale-return', nowKg: 0.554, likely: 'other', pack: { packId: 9, number: '009', grossKg: 0.584 } })).toEqual(
      pan({ mayRecordByItself: false, foundAt: 'scale-return', nowKg: 0.554, likely: 'other', pack: packOf(9, '009', 0.584) }),
    );
    expect(parsePanLoad({ loaded: false, foundAt: 'elsewhere', nowKg: 'x', likely: 1 })).toEqual(pan({ loaded: false, seenEmpty: false, mayRecordByItself: false }));
    expect([parsePanLoad(null), parsePanLoad({ error: 'x' })]).toEqual([null, null]);
    expect(panRefusalOf({ success: false, panRefused: 'has-pack', panPack: { packId: 3, number: '003', grossKg: 0.584 }, nowKg: 0.554, likely: 'same', foundAt: 'start' })).toEqual({ reason: 'has-pack', pack: packOf(3, '003', 0.584), nowKg: 0.554, likely: 'same', foundAt: 'start' });
    expect(panRefusalOf({ success: false, panRefused: 'not-after-empty' })).toEqual({ reason: 'not-after-empty', pack: null, nowKg: null, likely: null, foundAt: null });
    // The items the pan saw leave unlabelled come apart from the answer.
    expect(panLiftsOf({ loaded: false, liftedUnlabelled: [{ id: 4, kg: 0.532 }, { id: 'x', kg: 1 }, { id: 5 }] })).toEqual([{ id: 4, kg: 0.532 }]);
    expect([panLiftsOf({ loaded: false }), panLiftsOf(null)]).toEqual([[], []]);
    expect([panRefusalOf({ success: true, panRefused: 'has-pack' }), panRefusalOf({ success: false }), panRefusalOf({ success: false, panRefused: 'elsewhere' })]).toEqual([null, null, null]);
  });

  it('asks before another pack with the pack, its recorded weight and the weight now, in the page language', () => {
    const nb = '\u00a0';
    // The weight never parts from its unit; the question says which item it probably is, and of
    // a load found after a gap only where it was found.
    expect(panQuestionText(packOf(12, '12', 0.584), 0.554, t, { likely: 'same' })).toBe(`Весы не опустели после упаковки №12 (0,584${nb}кг, сейчас 0,554${nb}кг). Записать новую упаковку?\nВероятно, это тот же товар.`);
    expect(panQuestionText(packOf(12, '12', 0.584), 0.554, (key, values) => translate('en', key, values), { likely: 'other' })).toBe(
      `The scale has not been empty since pack №12 (0.584${nb}kg, now 0.554${nb}kg). Record a new pack?\nThis is probably another item.`,
    );
    expect(panQuestionText(packOf(12, '12'), 0.554, t)).toBe('Весы не опустели после упаковки №12. Записать новую упаковку?\nЕсли это тот же товар, у него уже есть упаковка №12.');
    for (const likely of ['same', 'other', null] as const)
      expect(panQuestionText(packOf(4, '4', 0.733), 0.716, t, { likely, foundAt: 'start' }), String(likely)).toBe(
        `Груз лежал на весах при запуске; последняя упаковка до остановки — №4 (0,733${nb}кг, сейчас 0,716${nb}кг). Записать новую упаковку?\nЕсли это тот же товар, у него уже есть упаковка №4.`,
      );
  });

  it('shows the last printed label only beside a load that is that pack, or beside no load', () => {
    const last = { kind: 'pack' as const, packId: 11 };
    const cases: Array<[string, PanLoad | null, boolean]> = [
      ['no pan known', null, true],
      ['an empty pan', pan({ loaded: false }), true],
      ['the labelled item', pan({ pack: packOf(11, '011'), likely: 'same' }), true],
      ['an item a hand may have swapped in', pan({ pack: packOf(11, '011'), likely: null }), false],
      ['the labelled item found at the start', pan({ pack: packOf(11, '011'), likely: 'same', foundAt: 'start' }), false],
      ['a new item with no pack yet', pan(), false],
      ['an item with another pack', pan({ pack: packOf(12, '012') }), false],
    ];
    for (const [name, state, shown] of cases) expect(lastPrintedShown(state, last), name).toBe(shown);
    expect(lastPrintedShown(pan({ pack: packOf(12, '012') }), { kind: 'box' }), 'a box label').toBe(true);
  });

  it('gives one reason per reading, read by the gate, the badge and the line', () => {
    const answer = pan();
    const base: LoadFacts = {
      active: true,
      connected: true,
      weighed: true,
      stable: true,
      grossKg: 0.5,
      netKg: 0.485,
      pan: answer,
      panKg: 0.5,
      printing: false,
      autoPrintOn: true,
      screenAllows: true,
      sourceAllows: true,
      hasProduct: true,
      productDataReady: true,
      hasPackLabel: true,
      hasPackPrinter: true,
      printerStatus: 'ready',
      ready: true,
      dialogOpen: false,
      tried: null,
    };
    const empty = pan({ loaded: false, mayRecordByItself: false });
    // [case, facts, reason, badge, line]
    const cases: Array<[string, Partial<LoadFacts>, string, string, string | null]> = [
      ['a settled load after a watched empty pan', {}, 'print', 'Авто-печать', null],
      // Shown again after another screen: no reading shown yet, then the one asked for.
      ['the screen shown again before its reading came', { weighed: false }, 'empty', 'Авто-печать', null],
      ['the screen not shown', { active: false }, 'hidden', 'Авто-печать', null],
      ['a dialog open over the page', { dialogOpen: true }, 'dialog', 'Авто-печать: ждёт оператора', null],
      ['a print running', { printing: true }, 'printing', 'Авто-печать', null],
      ['a reading not yet settled', { stable: false }, 'settling', 'Авто-печать', null],
      // The pan hears a reading before the page: its answer on an item laid onto a pan that crept
      // comes while the page still shows the drift, which is no item and would take the answer.
      ['an answer of the pan before the reading it was given on', { grossKg: 0.03, netKg: 0.015, panKg: 0.83 }, 'settling', 'Авто-печать', null],
      ['the reading shown after an answer given on an older one', { panKg: 0.03 }, 'settling', 'Авто-печать', null],
      ['a pan that does not say its reading', { panKg: null }, 'print', 'Авто-печать', null],
      ['the screen just shown', { ready: false }, 'starting', 'Авто-печать', null],
      ['this answer of the pan tried already', { tried: answer }, 'tried', 'Авто-печать: ждёт оператора', null],
      ['a new answer after a tried one', { tried: pan() }, 'print', 'Авто-печать', null],
      ['no answer of the pan yet', { pan: null }, 'empty', 'Авто-печать', null],
      ['an empty pan, everything set', { pan: empty, grossKg: 0, netKg: 0 }, 'empty', 'Авто-печать', null],
      // Nothing would print: the page never says it is ready.
      ['no product, an empty pan', { pan: empty, grossKg: 0, netKg: null, hasProduct: false }, 'no-product', 'Авто-печать: выберите товар', null],
      ['no product, a load', { hasProduct: false, netKg: null }, 'no-product', 'Авто-печать: выберите товар', 'Товар не выбран: выберите товар, и этикетка напечатается сама.'],
      ['the product data still coming', { productDataReady: false }, 'loading-product', 'Авто-печать: загрузка товара', null],
      ['a product without a pack label', { hasPackLabel: false }, 'no-label', 'Авто-печать: нет шаблона этикетки', null],
      ['no pack printer', { hasPackPrinter: false }, 'no-printer', 'Авто-печать: принтер не настроен', null],
      ['a paused printer', { printerStatus: 'paused' }, 'printer-stopped', 'Авто-печать: ждёт принтер', 'Товар ждёт принтер: этикетка напечатается сама, как только принтер будет готов.'],
      ['a printer out of paper, an empty pan', { printerStatus: 'paper-out', pan: empty, grossKg: 0 }, 'printer-stopped', 'Авто-печать: ждёт принтер', null],
      ['the simulator outside demonstration mode', { sourceAllows: false }, 'simulator', 'Авто-печать выключена', null],
      ['the automatic print off', { autoPrintOn: false }, 'auto-off', 'Авто-печать выключена', null],
      ['the scale gone', { connected: false }, 'no-scale', 'Авто-печать: весы отключены', null],
      ['the scale not yet known at the start: no reading shown', { weighed: false, grossKg: 0 }, 'empty', 'Авто-печать', null],
      // An empty tray set down: no pack; the product laid in is the same load and prints.
      ['an empty tray', { grossKg: 0.015, netKg: 0 }, 'no-net', 'Авто-печать: положите товар', 'Вес нетто не больше нуля (пустая тара): упаковки нет. Положите товар — этикетка напечатается сама.'],
      ['the product laid into the tray', { grossKg: 0.5, netKg: 0.485 }, 'print', 'Авто-печать', null],
      ['a fixed weight out of its tolerance', { screenAllows: false }, 'out-of-range', 'Авто-печать: вес вне допуска', null],
      // A pan that crept up by itself, or a net under the least weight of a pack: no item.
      [
        'a pan that crept up by itself',
        { grossKg: 0.03, netKg: 0.03, pan: pan({ mayRecordByItself: false, noItem: true, itemFloorKg: 0.02 }) },
        'no-item',
        'Авто-печать: положите товар',
        'Вес нетто 0,030 кг набрался на весах сам, товар на них не клали: упаковки нет. Если весы пусты, обнулите их; иначе положите товар — этикетка напечатается сама.',
      ],
      [
        'a net under the least weight',
        { grossKg: 0.016, netKg: 0.001, pan: pan({ mayRecordByItself: false, noItem: true, itemFloorKg: 0.05 }) },
        'no-item',
        'Авто-печать: положите товар',
        'Вес нетто 0,001 кг меньше наименьшего веса упаковки (0,050 кг): это не товар, упаковки нет. Если весы пусты, обнулите их; иначе положите товар — этикетка напечатается сама.',
      ],
      ['an empty tray that is no item either', { grossKg: 0.015, netKg: 0, pan: pan({ mayRecordByItself: false, noItem: true, itemFloorKg: 0.02 }) }, 'no-net', 'Авто-печать: положите товар', 'Вес нетто не больше нуля (пустая тара): упаковки нет. Положите товар — этикетка напечатается сама.'],
      ['a load found at the start', { pan: pan({ seenEmpty: false, mayRecordByItself: false, foundAt: 'start' }) }, 'found-start', 'Авто-печать: ждёт оператора', 'Груз лежал на весах при запуске: сам он не печатается, ПЕЧАТЬ ЭТИКЕТКИ запишет его.'],
      ['a load there before the start, told by an older station', { pan: pan({ seenEmpty: false, beforeStart: true, mayRecordByItself: false }) }, 'found-start', 'Авто-печать: ждёт оператора', 'Груз лежал на весах при запуске: сам он не печатается, ПЕЧАТЬ ЭТИКЕТКИ запишет его.'],
      ['a load found when the scale came back', { pan: pan({ seenEmpty: false, beforeStart: true, mayRecordByItself: false, foundAt: 'scale-return' }) }, 'found-scale-return', 'Авто-печать: ждёт оператора', 'Груз лежал на весах, когда весы снова подключились: сам он не печатается, ПЕЧАТЬ ЭТИКЕТКИ запишет его.'],
      ['a new item put on without an empty pan', { pan: pan({ seenEmpty: false, mayRecordByItself: false }) }, 'not-after-empty', 'Авто-печать: ждёт оператора', 'Новый товар положен без пустых весов: этикетки у него ещё нет, ПЕЧАТЬ ЭТИКЕТКИ запишет его.'],
      [
        'a load with its pack, probably the same item',
        { pan: pan({ mayRecordByItself: false, pack: packOf(11, '011', 0.5), likely: 'same' }) },
        'has-pack',
        'Авто-печать: снимите товар',
        'Весы не опустели после упаковки №011: если это тот же товар, он уже записан этой упаковкой. Чтобы записать новую упаковку, нажмите ПЕЧАТЬ ЭТИКЕТКИ.',
      ],
      [
        'a load with its pack and more laid on since',
        { pan: pan({ mayRecordByItself: false, pack: packOf(11, '011', 0.5), likely: 'other' }) },
        'has-pack',
        'Авто-печать: ждёт оператора',
        'После упаковки №011 на весах прибавилось: вероятно, это другой товар. Сам он не печатается, ПЕЧАТЬ ЭТИКЕТКИ спросит, записать ли новую упаковку.',
      ],
      // A hand was at the item: the one laid back may be it or another of its weight.
      [
        'a load with its pack the station cannot tell',
        { pan: pan({ mayRecordByItself: false, pack: packOf(11, '011', 0.5), likely: null }) },
        'has-pack',
        'Авто-печать: ждёт оператора',
        'Товар на весах трогали: если это тот же товар, у него упаковка №011; если другой, ПЕЧАТЬ ЭТИКЕТКИ спросит, записать ли новую упаковку.',
      ],
      [
        'a load with its pack, found at the start',
        { pan: pan({ seenEmpty: false, mayRecordByItself: false, pack: packOf(4, '4', 0.733), foundAt: 'start', beforeStart: true, likely: 'same' }) },
        'has-pack',
        'Авто-печать: ждёт оператора',
        'Груз лежал на весах при запуске: если это тот же товар, у него упаковка №4. ПЕЧАТЬ ЭТИКЕТКИ спросит, записать ли новую упаковку.',
      ],
      // Even if the pan said it may: a load that has had its pack never prints by itself.
      ['a load with its pack the pan would let go', { pan: pan({ pack: packOf(11, '011'), likely: 'same' }) }, 'has-pack', 'Авто-печать: снимите товар', 'Весы не опустели после упаковки №011: если это тот же товар, он уже записан этой упаковкой. Чтобы записать новую упаковку, нажмите ПЕЧАТЬ ЭТИКЕТКИ.'],
      ['the scale gone beneath a load with its pack', { connected: false, pan: pan({ pack: packOf(11, '011') }) }, 'no-scale', 'Авто-печать: весы отключены', null],
    ];
    for (const [name, over, kind, badge, line] of cases) {
      const reason = loadReason({ ...base, ...over });
      const text = reasonLine(reason, t('ws.print'), t('ws.pan.decimal'));
      expect([reason.kind, t(reasonBadge(reason).key), text ? t(text.key, text.values) : null], name).toEqual([kind, badge, line]);
    }
    // "Printed" stands only beside the item the station knows to be the labelled one, never
    // beside one a hand may have swapped in, whatever the label's outcome.
    for (const [likely, badge] of [['same', 'Напечатано'], [null, 'Авто-печать: ждёт оператора'], ['other', 'Авто-печать: ждёт оператора']] as const) {
      const reason = loadReason({ ...base, pan: pan({ mayRecordByItself: false, pack: packOf(11, '011', 0.5), likely }) });
      expect(t(autoPrintBadge(true, 'sent', reason).key), String(likely)).toBe(badge);
    }
  });

  it('names the screen\'s own print button in the line, in every language', () => {
    const reason = loadReason({
      active: true, connected: true, weighed: true, stable: true, grossKg: 0.5, netKg: 0.5, pan: pan({ mayRecordByItself: false, foundAt: 'start' }), panKg: 0.5, printing: false, autoPrintOn: true, screenAllows: true,
      sourceAllows: true, hasProduct: true, productDataReady: true, hasPackLabel: true, hasPackPrinter: true, printerStatus: 'ready', ready: true, dialogOpen: false, tried: null,
    });
    for (const lang of ['ru', 'en', 'de', 'uk']) {
      const line = reasonLine(reason, translate(lang, 'ws.print'))!;
      expect(translate(lang, line.key, line.values), lang).toContain(translate(lang, 'ws.print'));
    }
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
      store: { refresh: () => undefined, choose: () => undefined, ownPrints: new OwnPrints() },
      unlabelledChanged: () => undefined,
      recordKeys: new RecordKeys(),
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
      { name: 'press, has pack', request: 'press', reply: hasPack, asks: { reason: 'has-pack', pack: packOf(11, '011'), nowKg: null, likely: null, foundAt: null }, alert: null },
      { name: 'confirmed press, nothing on the pan', request: 'confirmed', reply: { success: false, panRefused: 'no-load' }, asks: null, alert: 'Вес брутто должен быть больше нуля' },
      // A record of a load that left the pan, and one of no item: refused in words that say what to do.
      { name: 'automatic, its load gone', request: 'automatic', reply: { success: false, panRefused: 'load-gone' }, asks: null, alert: null },
      { name: 'press, its load gone', request: 'press', reply: { success: false, panRefused: 'load-gone' }, asks: null, alert: 'Ничего не записано: пока шла запись, товар на весах сменили или сняли. Нажмите печать ещё раз для товара, который лежит на весах сейчас.' },
      { name: 'automatic, no item', request: 'automatic', reply: { success: false, panRefused: 'no-item', netKg: 0.001, floorKg: 0.05 }, asks: null, alert: null },
      {
        name: 'press, under the least weight',
        request: 'press',
        reply: { success: false, panRefused: 'no-item', netKg: 0.001, floorKg: 0.05 },
        asks: null,
        alert: 'Ничего не записано: вес нетто 0,001 кг меньше наименьшего веса упаковки (0,050 кг). Если весы пусты, обнулите их; иначе положите товар.',
      },
      {
        name: 'press, crept up by itself',
        request: 'press',
        reply: { success: false, panRefused: 'no-item', netKg: 0.03, floorKg: 0.02 },
        asks: null,
        alert: 'Ничего не записано: вес нетто 0,030 кг набрался на весах сам, товар на них не клали. Если весы пусты, обнулите их; иначе положите товар.',
      },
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
