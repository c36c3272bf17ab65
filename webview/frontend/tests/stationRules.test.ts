import { describe, expect, it, vi } from 'vitest';
import { buildBarcodeValue } from '../src/barcode/barcodeValue';
import { translate } from '../src/i18n/lookup';
import { closeBoxAndLabel } from '../src/station/boxClose';
import { boxLabelData, buildLabelData } from '../src/station/labelData';
import { formatStationNumber } from '../src/station/numbering';
import { packRecord, PanRefused, RECORD_FAILED, recordAndPrintPack } from '../src/station/packPrint';
import { printPalletSheet } from '../src/station/palletSheet';
import { productAfterLoad } from '../src/station/productChoice';
import { RecordKeys } from '../src/station/recordKeys';
import { closeBoxByHand, packRepeatKey, printPackAndCount, reprintLast, reprintStep } from '../src/station/stationActions';
import { HOLDS, labelName } from '../src/station/labelName';
import { storedLastLabel } from '../src/station/storedLabel';
import { CommandRefusedError } from '../src/bridge/shellTransport';
import { labelTemplateCause } from '../src/station/labelReason';
import { labelCutShort, labelReasonKey, NO_PRINTER_CAUSE, shownLabelReason, shownRefusal } from '../src/station/labelReason';
import { chipStatus, heldChip, isStoppedStatus } from '../src/station/usePrinterState';
import { printerStarts } from '../src/station/printerStart';
import { reasonKey } from '../src/pages/printQueue/queueRules';
import { loadUnlabelledPacks, OWED_PAGE, owedLabelPrint, printsByItself, type UnlabelledPack, unlabelledHeadingKey, unlabelledPackPrint, unlabelledReason, unsentReasonKey } from '../src/station/unlabelledPacks';
import { owedRowWords } from '../src/station/owedWords';
import { OwnPrints } from '../src/station/ownPrints';
import { StationStore } from '../src/station/stationStore';
import { automaticPrintStep, autoPrintAllowed, parseReading, portErrorText, scaleSourceOf, statusAfterReading } from '../src/station/scaleReading';
import { autoPrintBadge } from '../src/station/printBadge';
import { type Invoke, NO_LABELS, type StationProduct, type StationSnapshot, ZERO_COUNTERS } from '../src/station/stationTypes';

const t = (key: string, values?: Record<string, string | number>) => translate('ru', key, values);

describe('barcode values', () => {
  const cases: Array<{ name: string; fields: unknown[]; data: Record<string, unknown>; expected: string }> = [
    {
      name: 'constant, weight and constant',
      fields: [{ field_type: 'constant', value: '2' }, { field_type: 'weight', length: 5, decimalPlaces: 3 }, { field_type: 'constanta', value: '0' }],
      data: { weight: 1.234 },
      expected: '2012340',
    },
    {
      name: 'GTIN with check digit and net weight',
      fields: [{ field_type: 'ai', value: '01' }, { field_type: 'article', length: 14 }, { field_type: 'ai', value: '3103' }, { field_type: 'weight_netto_pack', length: 6 }],
      data: { article: '4600000000001', weight_netto_pack: 1.5 },
      expected: '(01)46000000000019(3103)001500',
    },
    { name: 'date pattern', fields: [{ field_type: 'production_date', dateFormat: 'ddMMyy' }, { field_type: 'exp_date', dateFormat: 'yyyy-MM' }], data: { production_date: new Date(2026, 2, 5), exp_date: new Date(2026, 11, 31) }, expected: '0503262026-12' },
    { name: 'extra data padded and cut', fields: [{ field_type: 'extra_data', value: 'lot', length: 4 }, { field_type: 'extra_data', value: 'big', length: 4 }], data: { lot: 12, big: 123456 }, expected: '00121234' },
    { name: 'a weight longer than its field is kept whole', fields: [{ field_type: 'weight', length: 5 }], data: { weight: 123.456 }, expected: '123456' },
    { name: 'missing weights and dates', fields: [{ field_type: 'weight_brutto_box' }, { field_type: 'exp_date' }, { field_type: 'weight', length: 4 }], data: {}, expected: '0000000000' },
    { name: 'numbers by length, then minLength, then minLeght', fields: [{ field_type: 'pack_number', minLeght: 4 }, { field_type: 'box_number', minLength: 3 }, { field_type: 'pallet_number', length: 2 }], data: { pack_number: '7', box_number: 9, pallet_number: 5 }, expected: '000700905' },
    { name: 'an unusable field is skipped', fields: [{ field_type: 'constant', value: 'A' }, { field_type: 'weight', length: 5 }, { field_type: 'article' }, null], data: { weight: 'heavy', article: 'X-1' }, expected: 'A' },
  ];
  for (const { name, fields, data, expected } of cases) {
    it(name, () => expect(buildBarcodeValue(fields, data)).toBe(expected));
  }
});

describe('numbering', () => {
  const packDoc = { elements: [{ type: 'text', text: 'No {{ pack_number }}', minLength: 8 }] };
  it('pads to the minimum length of the template after the station prefix', () => {
    expect(formatStationNumber(42, packDoc, '{{pack_number}}', undefined, 7)).toBe('07000042');
  });
  it('uses the numbering rule, or the plain counter', () => {
    expect(formatStationNumber(42, null, '{{pack_number}}', { enabled: true, prefix: 'P', length: 5 }, null)).toBe('P00042');
    expect(formatStationNumber(42, null, '{{pack_number}}', { enabled: false, prefix: 'P', length: 5 }, null)).toBe('42');
    expect(formatStationNumber(3, { objects: [{ type: 'barcode', value: '{{box_number}}', minLeght: 4 }] }, '{{box_number}}', undefined, null)).toBe('0003');
  });
});

const product = {
  id: 5,
  name: 'Сыр',
  article: '4600000000001',
  barcode: '4600000000001',
  exp_date: 10,
  portion_container_id: '1',
  box_container_id: 2,
  close_box_counter: 3,
  extra_data: '{"Сорт":"высший"}',
};

function snapshot(overrides: Partial<StationSnapshot> = {}): StationSnapshot {
  return {
    product,
    containers: [{ id: 1, weight: 20 }, { id: 2, weight: 500 }],
    numbering: {},
    stationNumber: null,
    operator: { short_code: 'AB', full_name: 'Анна' },
    labels: { ...NO_LABELS, packDoc: { elements: [] }, boxDoc: { elements: [] } },
    counters: { ...ZERO_COUNTERS, totalUnits: 41, unitsInBox: 2, boxNetWeight: 1.0, boxesInPallet: 1 },
    batch: '',
    markingDate: new Date(2026, 2, 5),
    ...overrides,
  };
}

describe('label data', () => {
  it('builds a pack record from the gross weight, tares and counters', () => {
    const data = buildLabelData(snapshot(), { weight: 0.52 });
    expect(data).toMatchObject({
      weight_netto_pack: '0.500', weight_brutto_pack: '0.520', weight_netto_box: '1.500', weight_brutto_box: '2.060',
      weight_netto_pallet: '3.000', weight_brutto_pallet: '23.000', date: '05.03.2026', date_exp: '15.03.2026',
      pack_number: '42', box_number: '1', pack_counter: '3', box_count: '2', box_limit: '3', operator: 'AB', 'Сорт': 'высший',
      barcode: '4600000000001',
    });
  });

  it('fills a barcode template written as one text from each pack and sends it to be filled again', () => {
    const byText = (value: string) => ({ structure: JSON.stringify({ type: 'code128', value }) });
    const withTemplate = (value: string) => snapshot({ labels: { ...NO_LABELS, packDoc: { elements: [] }, boxDoc: { elements: [] }, packBarcodeTemplate: byText(value) } });
    const cases = [
      { template: '{{article}}{{weight}}', gross: 0.52, barcode: '46000000000010.500' },
      { template: '{{article}}{{weight}}', gross: 0.75, barcode: '46000000000010.730' },
      { template: '{{ Article }}-{{batch_number}}', gross: 0.52, barcode: '4600000000001-' },
      { template: '{{unknown}}', gross: 0.52, barcode: '4600000000001' },
    ];
    for (const { template, gross, barcode } of cases) {
      const data = buildLabelData(withTemplate(template), { weight: gross });
      expect(data.barcode).toBe(barcode);
      const record = packRecord(withTemplate(template), data, gross, '0007');
      expect(record.barcode_value).toBe(barcode);
      expect(record.barcode_spec).toMatchObject({ value: template, data: { article: '4600000000001', weight: data.weight, box_number: '0007' } });
    }
  });

  it('labels a full box with its count and replaces an all-zero box barcode', () => {
    const zeros = { structure: JSON.stringify({ fields: [{ field_type: 'weight_netto_box', length: 6 }] }) };
    const data = boxLabelData(snapshot({ labels: { ...NO_LABELS, boxDoc: {}, boxBarcodeTemplate: zeros } }), { boxNet: 0, count: 3, boxNumber: '0009', limit: 3 });
    expect(data).toMatchObject({ is_box: true, count: 3, pack_counter: '3', box_number: '0009', weight_netto: '0.000', barcode: '4600000000001' });
  });
});

function station(replies: Record<string, unknown | ((payload: any) => unknown)>) {
  const calls: Array<{ channel: string; payload: any }> = [];
  const invoke = vi.fn(async (channel: string, payload?: unknown) => {
    calls.push({ channel, payload });
    const reply = replies[channel];
    return typeof reply === 'function' ? (reply as (payload: unknown) => unknown)(payload) : reply;
  });
  return { invoke, calls, channels: () => calls.map((call) => call.channel) };
}

const packPrinter = { id: 'pack', connection: 'tcp', ip: '127.0.0.1', protocol: 'zpl' };

describe('recording and printing a pack', () => {
  it('prints once more under the same duplicate guard when the first print failed', async () => {
    const s = station({
      'record-and-print': { success: true, packId: 1234, boxId: 8, boxNumber: '0008', newBoxCreated: true, barcodeValue: '99', printDispatched: false, printOutcome: 'failed', jobIdempotencyKey: 'record-pack:1234' },
      'print-label-outcome': { outcome: 'sent' },
    });
    const result = await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter);
    expect(await result.retry).toEqual({ outcome: 'sent' });
    expect(s.calls[1]).toMatchObject({ channel: 'print-label-outcome', payload: { jobIdempotencyKey: 'record-pack:1234', data: { box_number: '0008', barcode: '99' } } });
    // The box stays open: only the station, from the box's own packs, closes it.
    expect(result.closedBox).toBeNull();
    const record = s.calls[0].payload.record;
    // Without a barcode template the record keeps the product code its label prints.
    expect(record).toMatchObject({ number: '42', box_number: '1', nomenclature_id: 5, weight_brutto: 0.52, batch: '', barcode_value: '4600000000001' });
    expect(record.barcode_spec).toBeUndefined();
    expect(record.production_date).toBe(new Date(2026, 2, 5).toISOString());
  });

  it('does not send an unconfirmed label again, and keeps it as one to ask about with its reason', async () => {
    const s = station({ 'record-and-print': { success: true, packId: 1, boxNumber: '1', printDispatched: false, printOutcome: 'uncertain', printError: 'connection reset by peer' } });
    const result = await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter);
    expect([result.outcome, result.retry, s.channels()]).toEqual(['uncertain', null, ['record-and-print']]);
    expect(result.reason).toBe('connection reset by peer');
    expect(result.lastLabel.unconfirmed).toBe(true);
    const failed = station({ 'record-and-print': { success: true, packId: 2, boxNumber: '1', printDispatched: false, printOutcome: 'failed', printError: 'connection refused' }, 'print-label-outcome': { outcome: 'failed' } });
    const notSent = await recordAndPrintPack(failed.invoke, snapshot(), 0.52, packPrinter);
    expect([notSent.outcome, notSent.reason, notSent.lastLabel.unconfirmed]).toEqual(['failed', 'connection refused', undefined]);
  });

  it('does not try a second time a label the system print queue held: it would be held again, and told later', async () => {
    const printError = 'Windows spooler EndDocPrinter: CUPS job 3 on Holding was held by the queue for 2050 ms and not printed (job-hold-until-specified)';
    const s = station({ 'record-and-print': { success: true, packId: 3, boxNumber: '1', printDispatched: false, printOutcome: 'failed', printError, jobIdempotencyKey: 'record-pack:3' } });
    const result = await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter);
    expect([result.outcome, result.retry, result.reason, s.channels()]).toEqual(['failed', null, printError, ['record-and-print']]);
    expect(translate('en', labelReasonKey(printError, 'failed'))).toBe('the system print queue held the label, and it was not printed');
    // The queue's card says the same of the job, and that its retry sends it again.
    expect(translate('ru', reasonKey('failed', { connection: 'windows_driver', attemptCount: 1, lastError: printError })!)).toMatch(/^Системная очередь печати задержала этикетку, и она не напечатана\. «Повторить» отправит её снова\.$/);
    expect(reasonKey('failed', { connection: 'windows_driver', attemptCount: 1, lastError: 'connection refused' })).toBe('queue.reason.failed');
  });

  it('asks the station for the load on the pan, and takes its refusal of a load that has its pack', async () => {
    const s = station({ 'record-and-print': { success: false, panPack: { packId: 7, number: '00000007' }, printDispatched: false, printOutcome: 'not-sent' } });
    await expect(recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter, undefined, 'automatic')).rejects.toEqual(new PanRefused({ reason: 'has-pack', pack: { packId: 7, number: '00000007', grossKg: null }, nowKg: null, likely: null, foundAt: null }));
    expect([s.calls[0].payload.record.pan, s.channels()]).toEqual(['automatic', ['record-and-print']]);
    const failed = station({ 'record-and-print': { success: false } });
    await expect(recordAndPrintPack(failed.invoke, snapshot(), 0.52, packPrinter, undefined, 'press')).rejects.toThrow(RECORD_FAILED);
  });

  it('prints no second time a label refused before the printer', async () => {
    const s = station({ 'record-and-print': { success: true, packId: 3, boxNumber: '1', printDispatched: false, printOutcome: 'failed', printRefused: true, printError: 'table t3 takes more drawing than one label may cost' } });
    const result = await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter);
    expect([result.outcome, result.refused, result.retry, result.reason, s.channels()]).toEqual(['failed', true, null, 'table t3 takes more drawing than one label may cost', ['record-and-print']]);
    expect(labelTemplateCause(12, 'Филе куриное', 'table t3 takes more drawing than one label may cost')).toBe(
      'шаблон этикетки #12, товар «Филе куриное»: table t3 takes more drawing than one label may cost',
    );
    expect(labelTemplateCause(12, 'я'.repeat(100), 'x')).toBe(`шаблон этикетки #12, товар «${'я'.repeat(60)}…»: x`);
  });

  it('says why a refused label cannot be repeated, and leaves the printer\'s chip alone', async () => {
    const cause = 'шаблон этикетки #12, товар «Сыр»: table t3 takes more drawing than one label may cost';
    const refusal = { outcome: 'failed', reason: 'table t3 takes more drawing than one label may cost', refused: true };
    for (const lastLabel of [{ doc: {}, data: {}, packId: 3, refused: cause }, { doc: {}, data: {}, kind: 'box' }]) {
      const s = {
        lastLabel: lastLabel as Record<string, unknown>,
        packPrinter,
        product: { templates_pack_label: 12, name: 'Сыр' },
        t: (key: string) => key,
        setAlert: vi.fn(),
        setPrinterStatus: vi.fn(),
        askPrinter: vi.fn(async () => undefined),
        setLastLabel: vi.fn(),
        invoke: vi.fn(async () => refusal),
        probed: () => Promise.resolve(),
        boxPrinter: packPrinter,
      };
      expect(await reprintLast(s as unknown as Parameters<typeof reprintLast>[0])).toBe(null);
      // The cause is told in the page's words, the rasteriser's own after them.
      expect(s.setAlert).toHaveBeenCalledWith(expect.objectContaining({ text: 'ws.repeatRefused', cause: 'ws.unlabelled.templateRefusedOf: table t3 takes more drawing than one label may cost' }));
      expect(s.setPrinterStatus).not.toHaveBeenCalled();
      // Known refused: not drawn again.
      expect(s.invoke).toHaveBeenCalledTimes('refused' in lastLabel ? 0 : 1);
    }
  });

  it('asks before repeating a label that may be on paper, and only then', () => {
    const label = { doc: {}, data: {}, kind: 'pack' as const, packId: 5 };
    const cases: Array<{ lastLabel: typeof label & { unconfirmed?: boolean; refused?: string; printedLater?: boolean } | null; packPrinter: object | null; step: string }> = [
      { lastLabel: null, packPrinter, step: 'no-label' },
      { lastLabel: { ...label, refused: 'why' }, packPrinter, step: 'refused' },
      { lastLabel: label, packPrinter: null, step: 'no-printer' },
      { lastLabel: { ...label, unconfirmed: true }, packPrinter, step: 'ask' },
      { lastLabel: { ...label, unconfirmed: false }, packPrinter, step: 'print' },
      { lastLabel: label, packPrinter, step: 'print' },
      // Told unprinted, then printed by a later label of its pack: a repeat is a second copy.
      { lastLabel: { ...label, printedLater: true }, packPrinter, step: 'ask-copy' },
    ];
    for (const { lastLabel, packPrinter: printer, step } of cases) {
      expect(reprintStep({ lastLabel, packPrinter: printer } as Parameters<typeof reprintStep>[0])).toBe(step);
    }
    // A box label is repeated at the box printer: the pack printer does not stand in for it.
    const box = { doc: {}, data: {}, kind: 'box' as const, boxId: 8 };
    expect(reprintStep({ lastLabel: box, packPrinter } as Parameters<typeof reprintStep>[0])).toBe('no-printer');
    expect(reprintStep({ lastLabel: box, packPrinter: null, boxPrinter: packPrinter } as Parameters<typeof reprintStep>[0])).toBe('print');
    // A held label is asked about as held while the chip shows the stop, and as let out once the
    // chip's printer answered ready.
    const held = { ...label, kind: 'pack', packId: 5, unconfirmed: true, held: 'paused' };
    for (const [printerStatus, step] of [['paused', 'ask-held'], ['unreachable', 'ask-held'], ['unknown-state', 'ask-held'], ['ready', 'ask-released']] as const) {
      expect(reprintStep({ lastLabel: held, packPrinter, printerStatus } as Parameters<typeof reprintStep>[0]), printerStatus).toBe(step);
    }
    // A box label waits in the box printer, which the chip does not show.
    expect(reprintStep({ lastLabel: { ...held, kind: 'box' }, packPrinter, boxPrinter: packPrinter, printerStatus: 'ready' } as Parameters<typeof reprintStep>[0])).toBe('ask-held');
  });

  it("repeats a pack label by the station, which names its newest label and sends one copy a tap", async () => {
    const label = { doc: { id: 'pack' }, data: { pack_number: '9' }, packId: 77 };
    const replies: unknown[] = [{ repeated: true }, { repeated: true }, { repeated: false, alreadySent: true }, { repeated: false, newest: { packId: 80, packNumber: '12' } }, { repeated: false, newest: null }];
    const s = {
      lastLabel: { ...label, unconfirmed: true } as Record<string, unknown>,
      packPrinter,
      t: (key: string, values?: Record<string, string>) => (values?.num ? `${key}:${values.num}` : key),
      setAlert: vi.fn(),
      setPrinterStatus: vi.fn(),
      askPrinter: vi.fn(async () => undefined),
      markPrinted: vi.fn(),
      showToast: vi.fn(),
      probed: () => Promise.resolve(),
      store: { refresh: vi.fn() },
      unlabelledChanged: vi.fn(),
      setLastLabel: vi.fn((next: Record<string, unknown>) => {
        s.lastLabel = next;
      }),
      invoke: vi.fn(async () => replies.shift()),
    };
    const run = (confirmed = false) => reprintLast(s as unknown as Parameters<typeof reprintLast>[0], 'ws.noReprintData', confirmed);
    // Unconfirmed: asked first, nothing printed.
    expect(await run()).toBe('ask');
    expect(s.invoke).not.toHaveBeenCalled();
    // Agreed and accepted: the next Повтор prints at once, without the question, and the owed
    // list is read again (the label it printed may be listed).
    expect(await run(true)).toBe(null);
    expect(s.lastLabel.unconfirmed).toBe(false);
    expect(s.unlabelledChanged).toHaveBeenCalledTimes(1);
    expect(await run()).toBe(null);
    expect(s.invoke.mock.calls).toEqual([
      ['repeat-pack-label', { packId: 77 }],
      ['repeat-pack-label', { packId: 77 }],
    ]);
    expect(s.markPrinted).toHaveBeenCalledTimes(2);
    // The station took the tap for the one before it: no copy, said so, nothing else changes.
    expect(await run()).toBe(null);
    expect(s.showToast).toHaveBeenLastCalledWith('ws.repeatAlreadySent');
    expect(s.markPrinted).toHaveBeenCalledTimes(2);
    // The station names another label now, or none (its pack deleted): nothing printed, the page reads the station again.
    expect(await run()).toBe(null);
    expect(s.setAlert).toHaveBeenLastCalledWith('ws.repeatNotNewest:12');
    expect(await run()).toBe(null);
    expect(s.setAlert).toHaveBeenLastCalledWith('ws.repeatPackGone');
    expect(s.store.refresh).toHaveBeenCalledTimes(2);
    expect(packRepeatKey(5, 'x')).toBe('record-repeat:5:x');
    // A box label is repeated by the station too, by its box, at the printer it went to; one
    // the station holds no job for is drawn again by the page, at the box printer, under its key.
    const boxPrinter = { id: 'box', connection: 'tcp', ip: '127.0.0.1', protocol: 'zpl' };
    Object.assign(s, { boxPrinter });
    s.lastLabel = { doc: {}, data: { box_number: '0011' }, kind: 'box', boxId: 11 };
    s.invoke.mockImplementation(async () => ({ repeated: true }));
    await run();
    expect(s.invoke.mock.calls.at(-1)).toEqual(['repeat-box-label', { boxId: 11 }]);
    s.invoke.mockImplementation(async () => ({ repeated: false, alreadySent: true }));
    await run();
    expect(s.showToast).toHaveBeenLastCalledWith('ws.repeatAlreadySent');
    const answers: unknown[] = [{ repeated: false, noJob: true }, { outcome: 'sent' }];
    s.invoke.mockImplementation(async () => answers.shift());
    await run();
    const [channel, payload] = s.invoke.mock.calls.at(-1) as unknown as [string, Record<string, unknown>];
    expect(channel).toBe('print-label-outcome');
    expect(payload).toMatchObject({ printerConfig: boxPrinter, jobIdempotencyKey: 'record-box:11' });
    // A printed box label whose stored bytes suit no printer now: a copy drawn for the box
    // printer, under a repeat key of its own.
    const copies: unknown[] = [{ repeated: false, noJob: true, copy: true }, { outcome: 'sent' }];
    s.invoke.mockImplementation(async () => copies.shift());
    await run();
    const [, copy] = s.invoke.mock.calls.at(-1) as unknown as [string, Record<string, unknown>];
    expect(copy).toMatchObject({ printerConfig: boxPrinter });
    expect(copy.jobIdempotencyKey).toMatch(/^record-box-repeat:11:\w+$/);
  });

  it('draws a pack label anew from its record for the pack printer now when the station says its stored bytes suit none', async () => {
    const eplPrinter = { id: 'pack', connection: 'tcp', ip: '127.0.0.1', port: 9101, protocol: 'epl' };
    const record = {
      kind: 'pack', id: 77, number: '0042', nomenclature_id: 5, product_name: 'Сыр', weight_netto: 0.48, weight_brutto: 0.5,
      barcode_value: '2990000004802', box_number: '0008', created_at: '2026-03-05 10:00:00', production_date: new Date(2026, 2, 4).toISOString(),
      expiration_date: null, batch: 'L-1', label_key: 'record-pack:77',
    };
    for (const copy of [false, true]) {
      const replies: Record<string, unknown> = {
        'repeat-pack-label': { repeated: false, redraw: record, copy },
        'get-label': { structure: JSON.stringify({ elements: [] }) },
        'print-label-outcome': { outcome: 'sent' },
      };
      const s = {
        lastLabel: { doc: {}, data: { pack_number: '0042' }, kind: 'pack', packId: 77 } as Record<string, unknown>,
        packPrinter: eplPrinter,
        boxPrinter: null,
        products: [{ ...product, templates_pack_label: 12 }],
        containers: [],
        numbering: {},
        stationNumber: null,
        operator: null,
        markingDate: new Date(2026, 2, 5),
        store: { countersOf: () => ZERO_COUNTERS, refresh: vi.fn() },
        t: (key: string) => key,
        setAlert: vi.fn(),
        setPrinterStatus: vi.fn(),
        markPrinted: vi.fn(),
        showToast: vi.fn(),
        unlabelledChanged: vi.fn(),
        probed: () => Promise.resolve(),
        setLastLabel: vi.fn(),
        invoke: vi.fn(async (channel: string) => replies[channel]),
      };
      expect(await reprintLast(s as unknown as Parameters<typeof reprintLast>[0])).toBeNull();
      const printed = s.invoke.mock.calls.filter(([channel]) => channel === 'print-label-outcome') as unknown as Array<[string, Record<string, unknown>]>;
      expect(printed, `copy ${copy}`).toHaveLength(1);
      const [, request] = printed[0];
      expect(request.printerConfig).toBe(eplPrinter);
      expect(request.data).toMatchObject({ pack_number: '0042', barcode: '2990000004802', weight_netto_pack: '0.480', batch_number: 'L-1', production_date: '04.03.2026' });
      if (copy) expect(request.jobIdempotencyKey).toMatch(/^record-repeat:77:\w+$/);
      else expect(request.jobIdempotencyKey).toBe('record-pack:77');
      expect(s.showToast).toHaveBeenCalledWith('ws.printSentToast');
      expect(s.unlabelledChanged).toHaveBeenCalled();
      expect(s.setAlert).not.toHaveBeenCalled();
    }
  });

  it("repeats the station's stored last label by its job, asking first when it may be on paper or is held", async () => {
    expect([null, {}, { jobId: 'j', packId: 3 }, { jobId: '', packId: 3, packNumber: '1' }].map(storedLastLabel)).toEqual([null, null, null, null]);
    const read = (answer: Record<string, unknown>) => storedLastLabel({ jobId: 'job-115', packId: 15, packNumber: '0115', createdAtMs: Date.UTC(2026, 0, 5, 8, 30), ...answer })!;
    const accepted = read({ uncertain: false });
    expect(accepted.printed).toMatchObject({ pack: '0115', kind: 'pack', packId: 15 });
    expect(accepted.printed.time).toMatch(/^\d\d:30$/);
    expect(labelName(accepted.label, t)).toMatch(/№0115/);
    const cases: Array<{ answer: Record<string, unknown>; step: string }> = [
      { answer: { uncertain: false }, step: 'print' },
      { answer: { uncertain: true }, step: 'ask' },
      { answer: { uncertain: true, held: 'paused' }, step: 'ask-held' },
      { answer: { uncertain: false, held: 'paused' }, step: 'print' },
    ];
    for (const { answer, step } of cases) expect(reprintStep({ lastLabel: read(answer).label, packPrinter } as Parameters<typeof reprintStep>[0]), JSON.stringify(answer)).toBe(step);

    // Повтор has the station send the stored job again; the printer's answers are told as for any repeat.
    const answers: Array<() => unknown> = [() => ({ repeated: true }), () => { throw new CommandRefusedError('the printer is paused: the label will print when it is ready', 'uncertain', 'paused'); }, () => { throw new CommandRefusedError('connection refused'); }];
    const s = {
      lastLabel: read({ uncertain: false }).label as unknown as Record<string, unknown>,
      packPrinter,
      t: (key: string) => key,
      setAlert: vi.fn(),
      setPrinterStatus: vi.fn(),
      askPrinter: vi.fn(async () => undefined),
      markPrinted: vi.fn(),
      showToast: vi.fn(),
      probed: () => Promise.resolve(),
      unlabelledChanged: vi.fn(),
      setLastLabel: vi.fn((next: Record<string, unknown>) => {
        s.lastLabel = next;
      }),
      invoke: vi.fn(async () => answers.shift()!()),
    };
    const run = (confirmed = false) => reprintLast(s as unknown as Parameters<typeof reprintLast>[0], 'ws.noReprintData', confirmed);
    expect(await run()).toBe(null);
    expect(s.invoke).toHaveBeenLastCalledWith('repeat-pack-label', { packId: 15 });
    expect(s.markPrinted).toHaveBeenCalledWith('0115', 'pack', 15);
    expect(await run()).toBe(null);
    expect(s.lastLabel).toMatchObject({ unconfirmed: true, held: 'paused', storedJobId: 'job-115' });
    expect(await run()).toBe('ask-held');
    expect(s.invoke).toHaveBeenCalledTimes(2);
    expect(await run(true)).toBe(null);
    expect(s.setPrinterStatus).toHaveBeenLastCalledWith('unreachable');
    // The printer is asked what it is now: one that answers is not left called unreachable.
    expect(s.askPrinter).toHaveBeenCalledTimes(1);
    expect(s.invoke).toHaveBeenCalledTimes(3);
  });

  it('keeps a held label unconfirmed and says why the printer holds it', async () => {
    const s = station({ 'record-and-print': { success: true, packId: 4, boxNumber: '1', printDispatched: false, printOutcome: 'uncertain', printError: 'printer is paused', printHeld: 'paused' } });
    const result = await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter);
    expect([result.outcome, result.held, result.retry, result.lastLabel.unconfirmed, result.lastLabel.packId]).toEqual(['uncertain', 'paused', null, true, 4]);
    for (const lang of ['ru', 'uk', 'de', 'en']) {
      for (const held of ['paused', 'paper_out', 'head_open']) expect(translate(lang, `ws.printHeld.${held}`, { num: '12' }), `${lang} ${held}`).toMatch(/12/);
    }
    expect(translate('ru', 'ws.printHeld.paper_out', { num: '12' })).toMatch(/нет бумаги: этикетка напечатается, когда принтер будет готов/);
  });

  it('fails with the back end refusal or an unaccepted record', async () => {
    const refused = station({ 'record-and-print': () => Promise.reject(new Error('box_number must contain 1..512 characters')) });
    await expect(recordAndPrintPack(refused.invoke, snapshot(), 0.52, packPrinter)).rejects.toThrow('box_number must contain 1..512 characters');
    const unaccepted = station({ 'record-and-print': { success: false } });
    await expect(recordAndPrintPack(unaccepted.invoke, snapshot(), 0.52, packPrinter)).rejects.toThrow(RECORD_FAILED);
  });

  it('sends an unanswered record again under its request key, and a new weighing under a new one', async () => {
    const keys = new RecordKeys();
    const lost = station({ 'record-and-print': () => Promise.reject(new Error('connection reset')) });
    await expect(recordAndPrintPack(lost.invoke, snapshot(), 0.52, packPrinter, keys)).rejects.toThrow('connection reset');
    const s = station({ 'record-and-print': { success: true, packId: 7, boxNumber: '1', printDispatched: true, printOutcome: 'sent' } });
    await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter, keys);
    await recordAndPrintPack(s.invoke, snapshot(), 0.52, packPrinter, keys);
    await recordAndPrintPack(s.invoke, snapshot(), 0.61, packPrinter, keys);
    const first = lost.calls[0].payload.record.request_key;
    expect(typeof first).toBe('string');
    expect(s.calls.map((c) => c.payload.record.request_key)).toEqual([first, expect.any(String), expect.any(String)]);
    const [, second, third] = s.calls.map((c) => c.payload.record.request_key);
    expect(new Set([first, second, third]).size).toBe(3);
  });
});

describe('a label the printer holds, and its repeat', () => {
  const heldLabel = { doc: { id: 'pack' }, data: { pack_number: '12', box_number: '3', name: 'Филе' }, kind: 'pack' as const, packId: 7, unconfirmed: true, held: 'paused' };

  /** A station screen as the print road sees it, recording what it shows. */
  function screen(replies: Record<string, unknown>, lastLabel: Record<string, unknown> | null = null) {
    const { invoke, calls } = station(replies);
    const shown = { alert: null as unknown, chip: null as string | null, printed: [] as unknown[][], toasts: 0, outcome: null as unknown, asked: 0 };
    const s = {
      t,
      invoke,
      lastLabel,
      packPrinter,
      product: { ...product, close_box_counter: 100 },
      snapshot: () => snapshot(),
      setAlert: (alert: unknown) => (shown.alert = alert),
      setPrinterStatus: (chip: string) => (shown.chip = chip),
      askPrinter: async () => void (shown.asked += 1),
      setLastLabel: (next: Record<string, unknown>) => (s.lastLabel = next),
      setLabelOutcome: (outcome: unknown) => (shown.outcome = outcome),
      readCounters: async () => ZERO_COUNTERS,
      choiceSettled: () => Promise.resolve(),
      store: { refresh: () => undefined, choose: () => undefined, ownPrints: new OwnPrints() },
      unlabelledChanged: () => undefined,
      recordKeys: new RecordKeys(),
      setPanNotice: () => undefined,
      markPrinted: (...args: unknown[]) => shown.printed.push(args),
      showToast: () => (shown.toasts += 1),
      fail: (error: unknown) => (shown.alert = error),
      probed: () => Promise.resolve(),
      // The screen has shown a reading of the scale: a pack may be recorded.
      weighed: true,
    };
    return { s: s as unknown as Parameters<typeof reprintLast>[0], state: s, shown, calls };
  }

  it('asks before a repeat of a held label, naming it, and tells what became of the repeat', async () => {
    const subject = 'Этикетка упаковки №12 · Филе';
    const cases: Array<{ name: string; reply: unknown; label: object; alert: unknown; chip: string | null; printed: unknown[][]; next: string }> = [
      { name: 'printed', reply: { outcome: 'sent' }, label: { unconfirmed: false, held: undefined }, alert: null, chip: null, printed: [['12', 'pack', 7]], next: 'print' },
      {
        name: 'held again',
        reply: { outcome: 'uncertain', held: 'paused', reason: 'the printer is paused: the label will print when it is ready' },
        label: { unconfirmed: true, held: 'paused' },
        alert: { subject, text: 'Принтер на паузе. Повтор ждёт в принтере и напечатается, когда принтер будет готов.' },
        chip: 'paused',
        printed: [],
        next: 'ask-held',
      },
      {
        name: 'not confirmed',
        reply: { outcome: 'uncertain', reason: 'connection reset by peer' },
        label: { unconfirmed: true, held: undefined },
        alert: { subject, text: expect.stringMatching(/^Отправка повтора не подтверждена: этикетка могла быть напечатана/), reason: 'принтер оборвал соединение', cause: 'connection reset by peer' },
        chip: null,
        printed: [],
        next: 'ask',
      },
      {
        name: 'not sent',
        reply: { outcome: 'failed', reason: 'connection refused' },
        label: { unconfirmed: true, held: 'paused' },
        alert: { subject, text: 'Повтор не напечатан: этикетка не дошла до принтера.', reason: 'принтер не принимает соединение', cause: 'connection refused' },
        chip: 'unreachable',
        printed: [],
        next: 'ask-held',
      },
    ];
    // The station answers a repeat it sent with its receipt, and one it could not send with the delivery's refusal.
    const stationReply = (reply: { outcome: string; reason?: string; held?: string }) => () => {
      if (reply.outcome === 'sent') return { repeated: true };
      throw new CommandRefusedError(reply.reason ?? '', reply.outcome === 'uncertain' ? 'uncertain' : undefined, (reply.held ?? null) as 'paused' | null);
    };
    for (const c of cases) {
      const { s, state, shown, calls } = screen({ 'repeat-pack-label': stationReply(c.reply as { outcome: string }) }, heldLabel);
      expect(await reprintLast(s), c.name).toBe('ask-held');
      expect(calls, c.name).toEqual([]);
      expect(await reprintLast(s, 'ws.noReprintData', true), c.name).toBeNull();
      expect(calls.map((call) => call.channel), c.name).toEqual(['repeat-pack-label']);
      expect(state.lastLabel, c.name).toMatchObject(c.label);
      expect(shown.alert, c.name).toEqual(c.alert);
      expect([shown.chip, shown.printed], c.name).toEqual([c.chip, c.printed]);
      expect(reprintStep(state as Parameters<typeof reprintStep>[0]), c.name).toBe(c.next);
    }
  });

  it('keeps the outcome of the second print of the page: one the printer may have taken or holds is never "not printed"', async () => {
    const first = { success: true, packId: 7, boxNumber: '3', printDispatched: false, printOutcome: 'failed', printError: 'connection refused', jobIdempotencyKey: 'record-pack:7' };
    const cases = [
      { name: 'held', second: { outcome: 'uncertain', held: 'paused' }, alert: /^Упаковка №42 записана. Принтер на паузе: этикетка напечатается, когда принтер будет готов/, next: 'ask-held', outcome: 'uncertain' },
      { name: 'not confirmed', second: { outcome: 'uncertain', reason: 'connection reset by peer' }, alert: /^Упаковка №42 записана, но отправка этикетки не подтверждена/, next: 'ask', outcome: 'uncertain' },
      { name: 'printed', second: { outcome: 'sent' }, alert: null, next: 'print', outcome: 'sent' },
      { name: 'not sent', second: { outcome: 'failed', reason: 'connection refused' }, alert: /^Упаковка №42 записана, но этикетка не напечатана/, next: 'print', outcome: 'failed' },
    ];
    for (const c of cases) {
      const { s, state, shown, calls } = screen({ 'record-and-print': first, 'print-label-outcome': c.second });
      expect(await printPackAndCount(s, 0.52, { manual: true }), c.name).toBe(true);
      // A label that did not go out is noted with its cause: the pack stands in the list with it.
      const noted = calls.filter((call) => call.channel === 'note-pack-label-refusal').map((call) => call.payload);
      expect(noted, c.name).toEqual(c.outcome === 'failed' ? [{ packId: 7, reason: 'connection refused' }] : []);
      const alert = shown.alert as string | { text: string } | null;
      const text = typeof alert === 'string' ? alert : (alert?.text ?? null);
      if (c.alert) expect(text, c.name).toMatch(c.alert);
      else expect(text, c.name).toBeNull();
      expect(shown.outcome, c.name).toBe(c.outcome);
      expect(reprintStep(state as Parameters<typeof reprintStep>[0]), c.name).toBe(c.next);
    }
  });

  it('tells what became of a closed box and its label, naming the label', async () => {
    const subject = 'Этикетка короба №0007 · Сыр';
    const open = { ...ZERO_COUNTERS, unitsInBox: 2, boxNetWeight: 1, currentBoxId: 9, currentBoxNumber: '0007' };
    const closedReply = { success: true, closedBox: { boxId: 9, boxNumber: '0007', packs: 2, limit: 3, weightNetto: 1, weightBrutto: 1.5 } };
    // A label that did not print for sure is named on the line all the same: Повтор prints it.
    const cases: Array<{ name: string; close: unknown; label?: unknown; alert: unknown; printed: unknown[][]; next: string | null }> = [
      { name: 'printed', close: closedReply, label: { outcome: 'sent' }, alert: null, printed: [['0007', 'box']], next: 'print' },
      { name: 'held', close: closedReply, label: { outcome: 'uncertain', held: 'paper_out' }, alert: { subject, text: 'В принтере нет бумаги. Этикетка ждёт в принтере и напечатается, когда принтер будет готов.' }, printed: [['0007', 'box', undefined, 'uncertain']], next: 'ask-held' },
      { name: 'not confirmed', close: closedReply, label: { outcome: 'uncertain', reason: 'timed out' }, alert: { subject, text: expect.stringMatching(/^Отправка этикетки не подтверждена/), reason: 'принтер не ответил вовремя', cause: 'timed out' }, printed: [['0007', 'box', undefined, 'uncertain']], next: 'ask' },
      { name: 'not sent', close: closedReply, label: { outcome: 'failed', reason: 'connection refused' }, alert: { subject, text: expect.stringMatching(/^Этикетка не напечатана/), reason: 'принтер не принимает соединение', cause: 'connection refused' }, printed: [['0007', 'box', undefined, 'failed']], next: 'print' },
      // Refused before the printer: its barcode value, not the printer, and Повтор says why.
      { name: 'refused', close: closedReply, label: { outcome: 'failed', reason: 'barcode code128 exceeds its 80-byte limit', refused: true }, alert: { subject, text: 'Короб закрыт, но его этикетка не напечатана: значение её штрихкода нельзя напечатать.', cause: expect.stringMatching(/^значение штрихкода .*: barcode code128 exceeds its 80-byte limit$/) }, printed: [['0007', 'box', undefined, 'failed']], next: 'refused' },
      // Another press or screen closed it first: said in the page's language, nothing printed.
      { name: 'no longer open', close: { success: false }, alert: 'Короб №0007 не закрыт этим нажатием: он уже закрыт или удалён.', printed: [], next: null },
    ];
    for (const c of cases) {
      const { s, state, shown, calls } = screen({ 'close-box': c.close, 'print-label-outcome': c.label });
      (state as Record<string, unknown>).snapshot = () => snapshot({ counters: open });
      (state as Record<string, unknown>).boxPrinter = packPrinter;
      await closeBoxByHand(s);
      expect(shown.alert, c.name).toEqual(c.alert);
      expect(shown.printed, c.name).toEqual(c.printed);
      expect(calls.map((call) => call.channel), c.name).toEqual(c.label ? ['close-box', 'print-label-outcome'] : ['close-box']);
      // The box's label goes under its own key: the station prints it once, whoever sends it.
      if (c.label) expect(calls[1].payload, c.name).toMatchObject({ jobIdempotencyKey: 'record-box:9' });
      expect(state.lastLabel ? reprintStep(state as Parameters<typeof reprintStep>[0]) : null, c.name).toBe(c.next);
    }
  });

  it('sends a label only once the status question in flight has its answer, whichever comes first', async () => {
    const reply = { success: true, packId: 8, boxNumber: '3', printDispatched: true, printOutcome: 'sent' };
    for (const order of ['answer first', 'press first']) {
      const { s, state, calls } = screen({ 'record-and-print': reply, 'repeat-pack-label': { repeated: true } }, { ...heldLabel, held: undefined, unconfirmed: false });
      let answer = () => undefined as void;
      const question = new Promise<void>((resolve) => (answer = resolve));
      (state as Record<string, unknown>).probed = () => question;
      if (order === 'answer first') answer();
      const pack = printPackAndCount(s, 0.52, { manual: true });
      const repeat = reprintLast(s);
      // Let every step that does not wait for the answer run.
      for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
      if (order === 'press first') {
        expect(calls, order).toEqual([]);
        answer();
      }
      await Promise.all([pack, repeat]);
      expect(calls.map((call) => call.channel).sort(), order).toEqual(['record-and-print', 'repeat-pack-label']);
    }
  });

  it('names a label by kind, number and product in every language', () => {
    const box = { doc: {}, data: { box_number: '0005', name: 'Ham' }, kind: 'box' as const };
    const cases: Array<[string, object, string]> = [
      ['ru', heldLabel, 'Этикетка упаковки №12 · Филе'],
      ['en', heldLabel, 'Label of pack №12 · Филе'],
      ['de', box, 'Etikett des Kartons Nr. 0005 · Ham'],
      ['uk', box, 'Етикетка короба №0005 · Ham'],
    ];
    for (const [lang, label, expected] of cases) expect(labelName(label as Parameters<typeof labelName>[0], (k, v) => translate(lang, k, v))).toBe(expected);
    for (const lang of ['ru', 'uk', 'de', 'en']) {
      for (const held of ['paused', 'paper_out', 'head_open']) {
        const text = translate(lang, 'ws.reprintHeldText', { hold: translate(lang, `ws.hold.${held}`) });
        expect(text, `${lang} ${held}`).not.toMatch(/\{|ws\./);
      }
    }
    expect(translate('ru', 'ws.reprintHeldText', { hold: translate('ru', 'ws.hold.paused') })).toBe('Принтер на паузе. Этикетка ждёт в принтере и напечатается, когда принтер будет готов. Повтор даст вторую копию.');
  });
});

describe("the page's newest label", () => {
  // The station's answers to get-last-pack-label, released by the test in the order it chooses.
  function deferredStation() {
    const pending: Array<(answer: unknown) => void> = [];
    const invoke = vi.fn(() => new Promise((resolve) => pending.push(resolve))) as unknown as Invoke;
    return { store: new StationStore(invoke), answer: (index: number, value: unknown) => pending[index](value) };
  }
  const stationLabel = (packId: number, packNumber: string) => ({ jobId: `job-${packId}`, packId, packNumber, createdAtMs: 0 });
  const refused = { doc: {}, data: { pack_number: '000007' }, kind: 'pack' as const, packId: 7, refused: 'barcode code128 exceeds its 80-byte limit' };
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    ['no label at all', null],
    ['an older pack', stationLabel(6, '000006')],
  ])('keeps its own refused label against a read that began before it and names %s', async (_, named) => {
    const { store, answer } = deferredStation();
    const read = store.readLastLabel();
    store.setLastLabel(refused);
    answer(0, named);
    await read;
    expect(store.get().lastLabel).toEqual(refused);
  });

  // A counted run numbers its next pack by the counters read after its record, while the
  // station's event about that record asks them again.
  it.each([
    ['the first read answers first', [0, 1], [5, 6]],
    ['the later read answers first', [1, 0], [6, 6]],
  ])('answers no read with counters older than its own answer: %s', async (_, order, expected) => {
    const { store, answer } = deferredStation();
    const reads = [store.readCounters(3), store.readCounters(3)];
    for (const index of order) {
      answer(index, { totalUnits: [5, 6][index] });
      await settled();
    }
    expect((await Promise.all(reads)).map((counters) => counters.totalUnits)).toEqual(expected);
    expect(store.countersOf(3).totalUnits).toBe(6);
  });

  it("names the station's label once a read begun after the page's own names another pack", async () => {
    const { store, answer } = deferredStation();
    store.setLastLabel(refused);
    const read = store.readLastLabel();
    answer(0, stationLabel(8, '000008'));
    await read;
    expect(store.get().lastLabel).toMatchObject({ packId: 8, storedJobId: 'job-8' });
  });

  it("tells the label's fate as the ledger holds it: printed later is printed, declined is told unprinted no more", async () => {
    const cases: Array<[string, Record<string, unknown>, { failed: boolean; printed: boolean; printedLater?: true }]> = [
      ['its own job failed', { failed: true, error: 'connection refused' }, { failed: true, printed: false }],
      ['a later label printed it', { uncertain: false, printedLater: true }, { failed: false, printed: true, printedLater: true }],
      ['the operator declined it', { declined: true }, { failed: false, printed: false }],
      ['its own job printed it', {}, { failed: false, printed: true }],
    ];
    for (const [name, fate, expected] of cases) {
      const { store, answer } = deferredStation();
      const read = store.readLastLabel();
      answer(0, { ...stationLabel(11, '000011'), ...fate });
      await read;
      const view = store.get();
      expect(view.failedLabel !== null, name).toBe(expected.failed);
      expect(view.lastPrinted?.pack === '000011', name).toBe(expected.printed);
      expect(view.lastLabel?.printedLater, name).toBe(expected.printedLater);
    }
  });

  it('lets the later of two reads decide, whichever answers first', async () => {
    const { store, answer } = deferredStation();
    const first = store.readLastLabel();
    const second = store.readLastLabel();
    answer(1, stationLabel(9, '000009'));
    await settled();
    answer(0, stationLabel(8, '000008'));
    await Promise.all([first, second]);
    expect(store.get().lastLabel).toMatchObject({ packId: 9 });
    expect(store.get().lastPrinted).toMatchObject({ pack: '000009' });
  });
});

describe('reading the owed list', () => {
  // A page's store following the station's events, which the test sends itself.
  function followed() {
    const handlers = new Map<string, (payload: unknown) => void>();
    const bridge = { on: (event: string, handler: (payload: unknown) => void) => (handlers.set(event, handler), () => undefined) };
    const store = new StationStore(vi.fn(async () => null) as unknown as Invoke);
    store.attach(bridge as unknown as Parameters<StationStore['attach']>[0]);
    const reads = () => store.get().unlabelledRevision;
    const send = (event: string, payload: unknown) => handlers.get(event)!(payload);
    return { store, reads, send };
  }

  it('reads it again when it may have changed, never at a step of a print on its own road', () => {
    const { store, reads, send } = followed();
    store.listed(['listed-job']);
    // A pack and the box it fills, printed on the page's own road: nothing to read.
    const before = reads();
    const release = store.ownPrints.hold('record-key');
    send('production-changed', { change: 'pack-recorded' });
    for (const state of ['queued', 'sending', 'accepted']) send('printer-durable-job-update', { jobId: 'j-1', state });
    send('production-changed', { change: 'box-closed' });
    release();
    expect(reads()).toBe(before);
    const cases: Array<[string, string, unknown, number]> = [
      ['a job failed', 'printer-durable-job-update', { jobId: 'j-2', state: 'failed' }, 1],
      ['a job that may be on paper', 'printer-durable-job-update', { jobId: 'j-3', state: 'uncertain' }, 1],
      ['a job cancelled', 'printer-durable-job-update', { jobId: 'j-4', state: 'cancelled' }, 1],
      ['a listed job accepted', 'printer-durable-job-update', { jobId: 'listed-job', state: 'accepted' }, 1],
      ['another job accepted', 'printer-durable-job-update', { jobId: 'j-5', state: 'accepted' }, 0],
      ['a pack deleted', 'production-changed', { change: 'pack-deleted' }, 1],
      ['a box closed by another caller of the station', 'production-changed', { change: 'box-closed' }, 1],
    ];
    for (const [name, event, payload, more] of cases) {
      const at = reads();
      send(event, payload);
      expect(reads() - at, name).toBe(more);
    }
  });

  it("waits for the page's own prints to end, and reads once then", () => {
    const { store, reads, send } = followed();
    const release = store.ownPrints.hold('record-key');
    const before = reads();
    send('printer-durable-job-update', { jobId: 'j-1', state: 'failed' });
    store.owedMayHaveChanged();
    expect(reads()).toBe(before);
    release();
    expect(reads()).toBe(before + 1);
    // Nothing waited: the end of a print reads nothing.
    store.ownPrints.hold('other')();
    expect(reads()).toBe(before + 1);
  });
});

describe('packs without a label after a restart', () => {
  const pack = {
    id: 77, number: '0042', nomenclature_id: 5, product_name: 'Сыр', weight_netto: 0.48, weight_brutto: 0.5,
    barcode_value: '2990000004802', box_number: '0008', created_at: '2026-03-05 10:00:00',
    production_date: new Date(2026, 2, 4).toISOString(), expiration_date: new Date(2026, 2, 19).toISOString(), batch: 'L-1',
  };

  it('reads a page of the newest owed labels with the count of all, keeping only rows with an id', async () => {
    const s = station({ 'get-unlabelled-packs': { labels: [pack, { number: 'x' }, 'junk'], total: 1205 } });
    const page = await loadUnlabelledPacks(s.invoke);
    expect([page.rows.map((row) => row.id), page.total]).toEqual([[77], 1205]);
    expect(s.calls[0].payload).toEqual({ limit: OWED_PAGE });
    await loadUnlabelledPacks(s.invoke, 400);
    expect(s.calls[1].payload).toEqual({ limit: 400 });
    expect(await loadUnlabelledPacks(station({ 'get-unlabelled-packs': null }).invoke)).toEqual({ rows: [], total: 0 });
    // A count below what was listed counts what was listed.
    expect((await loadUnlabelledPacks(station({ 'get-unlabelled-packs': { labels: [pack] } }).invoke)).total).toBe(1);
  });

  it('tells every row of either kind, whatever the ledger knows of it, in words of every language and names its item', () => {
    // Each standing the list shows, as the station sends its rows; the product's name is the
    // only text of the item's own.
    const template = 'шаблон этикетки #3, товар «Cheese»: table t1 takes more drawing than one label may cost';
    const content = 'шаблон этикетки #3, товар «Cheese»: barcode code128 exceeds its 80-byte limit';
    const cases: Array<[string, Partial<UnlabelledPack>]> = [
      ['not sent in this run', { label_standing: 'not_sent', label_unsent: 'not-sent', this_run: true }],
      ['not sent, the station stopped', { label_standing: 'not_sent' }],
      ['refused for its template', { label_standing: 'refused', label_refusal: template }],
      ['refused for its barcode value', { label_standing: 'refused', label_refusal: content }],
      ['owed where its role had no printer', { label_standing: 'refused', label_refusal: NO_PRINTER_CAUSE.packPrinter }],
      ['not printed, the printer refused', { label_standing: 'not_printed', label_job_state: 'failed', label_failure: 'connection refused (os error 111)' }],
      ['not printed, its job cancelled in the queue', { label_standing: 'not_printed', label_job_state: 'cancelled', label_failure: 'cancelled by operator' }],
      ['not printed, no cause kept', { label_standing: 'not_printed', label_job_state: 'failed', label_failure: '' }],
      ['may be on paper', { label_standing: 'may_be_on_paper', label_job_state: 'uncertain', label_uncertain: 'DELIVERY_UNCERTAIN: no answer after the label' }],
      ['held by its printer', { label_standing: 'may_be_on_paper', label_job_state: 'uncertain', label_uncertain: 'the printer is paused: the label will print when it is ready' }],
    ];
    const base = { ...pack, product_name: 'Cheese', label_refusal: null, label_failure: null, label_uncertain: null, label_unsent: null, this_run: false, label_job_state: null };
    const rowOf = (kind: 'pack' | 'box', row: Partial<UnlabelledPack>) => ({ ...base, kind, ...row }) as UnlabelledPack;
    const all = cases.flatMap(([, row]) => [rowOf('pack', row), rowOf('box', row)]);
    const heading = unlabelledHeadingKey(all.map((row) => unlabelledReason(row).kind), true);
    const cyrillic = /[А-Яа-яЁёІіЇїЄєҐґ]/;
    for (const lang of ['ru', 'en', 'de', 'uk']) {
      const t = (key: string, values?: Record<string, string | number>) => translate(lang, key, values);
      for (const [name, row] of cases) {
        const [packWords, boxWords] = (['pack', 'box'] as const).map((kind) => owedRowWords(rowOf(kind, row), { heading, asking: false, printerReady: false }, t));
        for (const [kind, words] of [['pack', packWords], ['box', boxWords]] as const) {
          const what = `${lang} ${kind} ${name}`;
          expect(words.lines.length, what).toBeGreaterThan(0);
          for (const line of words.lines) {
            // Words of the text table, never a key, naming the item by its number.
            expect(line.text, what).not.toMatch(/\bws\.[a-zA-Z.]+/);
            expect(line.text, what).toContain(pack.number);
            // The raw cause is never the words, and never English the page has words for.
            for (const raw of [row.label_failure, row.label_uncertain]) if (raw) expect(line.text, what).not.toContain(raw);
            if (lang === 'en' || lang === 'de') expect(line.text.replace('Cheese', ''), what).not.toMatch(cyrillic);
            if (line.cause !== undefined) {
              expect(line.cause.trim(), what).not.toBe('');
              expect(line.cause, what).not.toMatch(/cancelled by operator|no (?:pack|box) printer is set up/);
            }
          }
        }
        // A box's row says it is a box's label, a pack's a pack's.
        expect(boxWords.lines.map((line) => line.text), `${lang} ${name}`).not.toEqual(packWords.lines.map((line) => line.text));
      }
    }
    // The question before a copy of a label that may be on paper, and a held one let out since.
    const onPaper = rowOf('pack', cases[8][1]);
    expect(owedRowWords(onPaper, { heading, asking: true, printerReady: false }, (key) => key).lines).toEqual([{ text: 'ws.unlabelled.printCopyQuestion' }]);
    const held = rowOf('pack', cases[9][1]);
    expect(owedRowWords(held, { heading, asking: false, printerReady: true }, (key) => key)).toMatchObject({ uncertain: true, held: 'paused', released: true, lines: [{ text: 'ws.unlabelled.releasedReason' }] });
  });

  it('tells each pack by its true reason, and heads the list by the reasons it shows', () => {
    const template = 'шаблон этикетки #3, товар «Сыр»: table t1 takes more drawing than one label may cost';
    const content = 'шаблон этикетки #3, товар «Сыр»: barcode code128 exceeds its 80-byte limit';
    const cases: Array<[string, Partial<UnlabelledPack>, string | undefined, ReturnType<typeof unlabelledReason>]> = [
      ['stopped', { label_refusal: null, label_failure: null }, undefined, { kind: 'stopped', stored: null }],
      ['failed job', { label_refusal: null, label_failure: 'connection refused' }, undefined, { kind: 'not-sent', stored: 'connection refused' }],
      ['not handed to the queue', { label_refusal: 'idempotency key conflict' }, undefined, { kind: 'not-sent', stored: 'idempotency key conflict' }],
      ['the failed job over the page note', { label_refusal: 'printer backend is not ready', label_failure: 'connection refused' }, undefined, { kind: 'not-sent', stored: 'connection refused' }],
      ['template', { label_refusal: template, label_failure: 'connection refused' }, undefined, { kind: 'template', stored: template }],
      ['the list print answered', { label_refusal: template }, 'timed out', { kind: 'not-sent', stored: 'timed out' }],
      ['a barcode value', { label_refusal: content, label_failure: null }, undefined, { kind: 'content', stored: content }],
      ['its page did not send it', { label_refusal: null, label_failure: null, label_unsent: 'not-sent' }, undefined, { kind: 'not-sent', stored: null }],
      ['its job may be on paper', { label_refusal: null, label_failure: null, label_uncertain: 'DELIVERY_UNCERTAIN: no answer' }, undefined, { kind: 'uncertain', stored: null }],
      // A print that went out after a cause was stored is told by what became of it.
      ['held after a failure the page noted', { label_refusal: 'connection refused', label_failure: null, label_uncertain: 'the printer is paused: the label will print when it is ready' }, undefined, { kind: 'uncertain', stored: null }],
      ['may be on paper after a template fixed', { label_refusal: template, label_failure: null, label_uncertain: 'DELIVERY_UNCERTAIN: no answer' }, undefined, { kind: 'uncertain', stored: null }],
    ];
    expect(unsentReasonKey({ ...pack, label_unsent: 'not-sent' } as UnlabelledPack)).toBe('ws.unlabelled.notSentReason');
    expect(unsentReasonKey({ ...pack, kind: 'box', label_unsent: 'not-sent' } as UnlabelledPack)).toBe('ws.unlabelled.boxNotSentReason');
    expect(unsentReasonKey({ ...pack, label_unsent: null } as UnlabelledPack)).toBeNull();
    for (const [name, row, known, expected] of cases) expect(unlabelledReason({ ...pack, ...row } as UnlabelledPack, known), name).toEqual(expected);
    expect(unlabelledHeadingKey(['template', 'template'])).toBe('ws.unlabelled.refusedText');
    expect(unlabelledHeadingKey(['stopped', 'stopped'])).toBe('ws.unlabelled.text');
    expect(unlabelledHeadingKey(['template', 'not-sent'])).toBe('ws.unlabelled.notSentText');
    expect(unlabelledHeadingKey(['stopped', 'template'])).toBe('ws.unlabelled.notSentText');
    // A pack whose page closed before its label was sent shares that heading: it claims no send.
    for (const lang of ['ru', 'en']) expect(translate(lang, unlabelledHeadingKey(['not-sent'])), lang).not.toMatch(/не дошла до принтера|did not reach the printer/);
    expect(unlabelledHeadingKey(['content', 'content'])).toBe('ws.unlabelled.contentRefusedText');
    expect(unlabelledHeadingKey(['content', 'template'])).toBe('ws.unlabelled.refusedText');
    // Boxes among the rows, or a label that may be on paper: the heading claims no missing print.
    expect(unlabelledHeadingKey(['not-sent'], true)).toBe('ws.unlabelled.owedText');
    expect(unlabelledHeadingKey(['stopped', 'uncertain'])).toBe('ws.unlabelled.owedText');
  });

  it('prints by itself only an owed label of this run with no job, not its own print on its way', () => {
    const own = new OwnPrints();
    const owed = { ...pack, label_key: 'record-pack:77', request_key: 'k-1', this_run: true, label_unsent: 'not-sent' } as UnlabelledPack;
    const cases: Array<[string, Partial<UnlabelledPack>, boolean]> = [
      ['owed in this run, no job', {}, true],
      ['left by an earlier run', { this_run: false, label_unsent: null }, false],
      ['its job failed', { label_unsent: null, label_failure: 'connection refused' }, false],
      ['refused', { label_unsent: null, label_refusal: 'шаблон этикетки #3: cannot be drawn' }, false],
    ];
    for (const [name, row, expected] of cases) expect(printsByItself({ ...owed, ...row }, own), name).toBe(expected);
    const release = own.hold('k-1');
    expect(printsByItself(owed, own), 'the record on its way').toBe(false);
    const box = own.hold('record-box:8');
    expect(printsByItself({ ...owed, kind: 'box', id: 8, label_key: 'record-box:8', request_key: null }, own), 'the box closed by hand').toBe(false);
    release();
    box();
    expect(printsByItself(owed, own), 'once its print ended').toBe(true);
  });

  it('prints an owed box label at the box printer, with what the box was closed with, under its key', () => {
    const boxPrinter = { id: 'box', active: true, protocol: 'zpl' };
    const row = { ...pack, kind: 'box', id: 8, number: '0008', box_number: '0008', weight_netto: 1.25, packs: 3, limit: 3, label_key: 'record-box:8' } as UnlabelledPack;
    const request = owedLabelPrint(snapshot(), row, { packPrinter, boxPrinter })!;
    expect(request.jobIdempotencyKey).toBe('record-box:8');
    expect(request.printerConfig).toBe(boxPrinter);
    expect(request.data).toMatchObject({ box_number: '0008', pack_counter: '3', weight_netto: '1.250', batch_number: 'L-1', production_date: '04.03.2026' });
    expect(owedLabelPrint(snapshot(), row, { packPrinter, boxPrinter: null })).toBeNull();
    expect(owedLabelPrint(snapshot(), pack, { packPrinter, boxPrinter })!.printerConfig).toBe(packPrinter);
  });

  it('prints the label with what the pack stored, under the pack duplicate guard', () => {
    const request = unlabelledPackPrint(snapshot(), pack, packPrinter);
    expect(request.jobIdempotencyKey).toBe('record-pack:77');
    expect(request.printerConfig).toBe(packPrinter);
    expect(request.data).toMatchObject({
      pack_number: '0042', box_number: '0008', barcode: '2990000004802', batch_number: 'L-1',
      weight: '0.480', weight_brutto_pack: '0.500', production_date: '04.03.2026', date_exp: '19.03.2026', name: product.name,
    });
  });
});

describe('closing a box', () => {
  const box = { boxId: 8, boxNumber: '0008', labelCount: 3 };
  const closed = { success: true, closedBox: { boxId: 8, boxNumber: '0008', packs: 2, limit: 3, weightNetto: 1.25, weightBrutto: 1.75 } };

  it('labels the box only after it closed, with the count and weight the station closed it with', async () => {
    const s = station({ 'close-box': closed, 'print-label-outcome': { outcome: 'sent' } });
    const result = await closeBoxAndLabel(s.invoke, snapshot(), box, packPrinter);
    expect(await result.labelPrint).toEqual({ outcome: 'sent' });
    expect(s.channels()).toEqual(['close-box', 'print-label-outcome']);
    expect(s.calls[0].payload).toMatchObject({ boxId: 8 });
    expect(s.calls[1].payload.data).toMatchObject({ box_number: '0008', pack_counter: '2', count: 3, weight_netto: '1.250' });
  });

  it('prints nothing for a box that did not close', async () => {
    for (const reply of [{ success: false }, () => Promise.reject(new Error('database is locked'))]) {
      const s = station({ 'close-box': reply });
      const result = await closeBoxAndLabel(s.invoke, snapshot(), box, packPrinter);
      expect(result.closed).toBe(false);
      expect(result.error).toMatch(/0008 is not open|database is locked/);
      expect(s.channels()).toEqual(['close-box']);
    }
  });

  it('closes a box with a label but no active box printer unlabelled, and says so', async () => {
    const s = station({ 'close-box': closed });
    const result = await closeBoxAndLabel(s.invoke, snapshot(), box, null);
    expect([result.closed, result.labelPrint, result.printerMissing, s.channels()]).toEqual([true, null, true, ['close-box']]);
  });

  it('closes a box without a box label document and prints nothing', async () => {
    const s = station({ 'close-box': { success: true } });
    const result = await closeBoxAndLabel(s.invoke, snapshot({ labels: { ...NO_LABELS, packDoc: {} } }), box, null);
    expect([result.closed, result.labelPrint, s.channels()]).toEqual([true, null, ['close-box']]);
  });
});

describe('pallet sheet', () => {
  const template = { structure: JSON.stringify({ canvas: { labelType: 'pallet' }, elements: [] }) };
  const run = async (replies: Record<string, unknown>) => {
    const s = station({ 'get-printer-config': { palletPrinter: { active: true, connection: 'windows_driver', driverName: 'Office' } }, 'get-all-labels': [template], ...replies });
    const setAlert = vi.fn();
    await printPalletSheet({ invoke: s.invoke, printerConfig: null, selectedProduct: null, t, setAlert, operatorName: 'Анна', busyRef: { current: false } });
    return { s, alert: setAlert.mock.calls.at(-1)?.[0] };
  };
  const pallet = { pallet_number: 12, items: [{ name: 'x' }] };

  it('prints a page sheet named after the pallet and closes the pallet', async () => {
    const { s, alert } = await run({ 'get-pallet-render-data': pallet, 'print-label': true, 'close-pallet': { success: true } });
    expect(alert).toBe(t('pallet.printSent'));
    const printed = s.calls.find((call) => call.channel === 'print-label')!.payload;
    expect(printed.printerConfig).toMatchObject({ protocol: 'browser', printTarget: 'page-sheet', documentName: 'Morvenkast pallet 12', pageFit: 'fit-printable' });
    expect(s.calls.find((call) => call.channel === 'get-pallet-render-data')!.payload).toEqual({ operator_name: 'Анна' });
  });

  it('prints the sheet in the language of a label printer behind the system spooler', async () => {
    const s = station({
      'get-printer-config': { palletPrinter: { active: true, connection: 'windows_driver', driverName: 'Zebra', protocol: 'ZPL' } },
      'get-all-labels': [template],
      'get-pallet-render-data': pallet,
      'print-label': true,
      'close-pallet': { success: true },
    });
    await printPalletSheet({ invoke: s.invoke, printerConfig: null, selectedProduct: null, t, setAlert: vi.fn(), operatorName: 'Анна', busyRef: { current: false } });
    const printed = s.calls.find((call) => call.channel === 'print-label')!.payload;
    expect(printed.printerConfig).toMatchObject({ protocol: 'ZPL', printTarget: 'label-roll', connection: 'windows_driver' });
  });

  it('says so when the sheet printed but the pallet did not close', async () => {
    const { alert } = await run({ 'get-pallet-render-data': pallet, 'print-label': true, 'close-pallet': { success: false } });
    expect(alert).toBe(t('pallet.printedNotClosed'));
  });

  const stops: Array<[string, Record<string, unknown>, string]> = [
    ['an open box', { 'get-pallet-render-data': { ...pallet, hasOpenBox: true } }, 'pallet.errOpenBox'],
    ['no open pallet', { 'get-pallet-render-data': null }, 'pallet.errNoOpenPallet'],
    ['an empty pallet', { 'get-pallet-render-data': { items: [] } }, 'pallet.errEmptyPallet'],
    ['a refused print', { 'get-pallet-render-data': pallet, 'print-label': false }, 'pallet.errPrintFailed'],
    ['no pallet template', { 'get-all-labels': [], 'get-pallet-render-data': pallet }, 'pallet.errNoTemplate'],
    ['no pallet printer', { 'get-printer-config': { palletPrinter: { connection: 'tcp', ip: ' ' } } }, 'pallet.errNoPrinter'],
  ];
  for (const [name, replies, key] of stops) {
    it(`stops without closing for ${name}`, async () => {
      const { s, alert } = await run(replies);
      expect(alert).toBe(t(key));
      expect(s.channels()).not.toContain('close-pallet');
    });
  }
});

describe('scale readings', () => {
  it('reads numbers, numeric texts and text readings', () => {
    expect(parseReading({ weight: '0.5', stable: true })).toEqual({ text: '0.500', weight: 0.5, stable: true });
    expect(parseReading('ST,GS,+  1.234kg')).toEqual({ text: '1.234', weight: 1.234, stable: false });
    expect(parseReading('ERR')).toEqual({ text: 'ERR', weight: null, stable: false });
  });
  it('names the serial port in serial errors', () => {
    expect(portErrorText('serial_not_found|COM3', t)).toBe('Порт COM3 не найден.');
    // Any other cause is the scale-loss text's detail line, not a text of its own.
    expect(portErrorText('timeout', t)).toBeNull();
    expect(portErrorText('other|COM3', t)).toBeNull();
  });
  it('takes a reading that comes before any status answer for a connected scale', () => {
    // The page starts "connecting"; a status the back end told is not overruled by a reading.
    expect(['connecting', 'connected', 'disconnected', 'reconnecting'].map(statusAfterReading)).toEqual(['connected', 'connected', 'disconnected', 'reconnecting']);
  });
});

describe('automatic print sources and outcome badge', () => {
  it('prints on its own only from a device, or from anything in demo mode', () => {
    const cases: Array<{ config: unknown; demo: boolean; source: string; allowed: boolean }> = [
      { config: { type: 'simulator', protocolId: 'simulator' }, demo: false, source: 'simulator', allowed: false },
      // Serial with the simulator protocol still runs the simulator.
      { config: { type: 'serial', protocolId: 'simulator', path: '/dev/ttyS0' }, demo: false, source: 'simulator', allowed: false },
      { config: { type: 'simulator', protocolId: 'simulator' }, demo: true, source: 'simulator', allowed: true },
      { config: { type: 'tcp', protocolId: 'and_standard', host: '10.0.0.5', port: 8000 }, demo: false, source: 'device', allowed: true },
      // Until the configuration is known nothing prints on its own.
      { config: null, demo: false, source: 'unknown', allowed: false },
      // A settings file the station cannot use runs no scale, the defaults' simulator neither.
      { config: { protocolId: 'simulator', host: '10.0.0.7', port: 4001, damaged: 'type must be a string' }, demo: false, source: 'none', allowed: false },
    ];
    for (const { config, demo, source, allowed } of cases) {
      expect(scaleSourceOf(config), JSON.stringify(config)).toBe(source);
      expect(autoPrintAllowed(scaleSourceOf(config), demo), `${JSON.stringify(config)} demo=${demo}`).toBe(allowed);
    }
  });

  it('tells once that no pack printer is set, however many loads come, and prints once one is', () => {
    // Placements in order: whether a pack printer is set at that moment, and what happens.
    const placements: Array<[boolean, string]> = [
      [false, 'tell-no-printer'],
      [false, 'pass'],
      [false, 'pass'],
      [true, 'print'],
      [true, 'print'],
      // The printer is taken away again: told once more.
      [false, 'tell-no-printer'],
      [false, 'pass'],
    ];
    let told = false;
    const seen = placements.map(([printer]) => {
      if (printer) told = false;
      const step = automaticPrintStep(printer, told);
      if (step === 'tell-no-printer') told = true;
      return step;
    });
    expect(seen).toEqual(placements.map(([, step]) => step));
  });

  it('says "printed" only for a label the printer took', () => {
    expect(autoPrintBadge(false, 'sent').key).toBe('ws.autoPrintActive');
    expect(autoPrintBadge(true, null).key).toBe('ws.autoPrintActive');
    expect(autoPrintBadge(true, 'sent')).toEqual({ key: 'ws.printed', tone: 'ok' });
    expect(autoPrintBadge(true, 'failed')).toEqual({ key: 'ws.printFailedBadge', tone: 'error' });
    expect(autoPrintBadge(true, 'uncertain')).toEqual({ key: 'ws.printUncertainBadge', tone: 'warn' });
    // The scale gone: the pan keeps its pack, yet nothing is weighed.
    expect(autoPrintBadge(true, 'sent', { kind: 'no-scale', loaded: false }).key).not.toBe('ws.printed');
  });
});

describe('product after a catalogue load', () => {
  const rows = [
    { id: 1, name: 'Cheese' },
    { id: 2, name: 'Ham' },
  ] as unknown as StationProduct[];
  const cases: Array<{ name: string; rows: StationProduct[]; current: StationProduct | null; chosen: number | string | null; expected: number | null }> = [
    { name: 'the product chosen on the screen', rows, current: null, chosen: 2, expected: 2 },
    { name: 'the chosen product as a text id', rows, current: null, chosen: '2', expected: 2 },
    // Never the first of the list: nothing prints by itself until the operator chooses.
    { name: 'none when the chosen one is gone', rows, current: null, chosen: 9, expected: null },
    { name: 'none when nothing was chosen', rows, current: null, chosen: null, expected: null },
    { name: 'nothing from an empty catalogue', rows: [], current: null, chosen: 2, expected: null },
    { name: 'the shown product refreshed in place', rows, current: { id: 2, name: 'Old ham' } as unknown as StationProduct, chosen: 1, expected: 2 },
    { name: 'no change for an unchanged shown product', rows, current: rows[1], chosen: 1, expected: null },
    // The operator keeps working on a product the catalogue lost until choosing another.
    { name: 'no change when the shown product left the catalogue', rows, current: { id: 7, name: 'Gone' } as unknown as StationProduct, chosen: 1, expected: null },
  ];
  it.each(cases)('$name', ({ rows: list, current, chosen, expected }) => {
    expect(productAfterLoad(list, current, chosen)?.id ?? null).toEqual(expected);
  });

  it('refreshes the shown product with the catalogue row', () => {
    expect(productAfterLoad(rows, { id: 2, name: 'Old ham' } as unknown as StationProduct, null)).toBe(rows[1]);
  });
});

describe('printer chip and label reasons', () => {
  it('calls a printer ready only when it answered its status, as the native station does', () => {
    // The station's reply names the hold its table gives the state (null for one that holds nothing).
    const report = (status: string, answers: boolean, held: string | null = null) => ({ status, supportsBidirectionalStatus: answers, held });
    const cases: Array<{ warmup: string; report: unknown; chip: string }> = [
      { warmup: 'ready', report: report('ready', true), chip: 'ready' },
      { warmup: 'ready', report: report('printing', true), chip: 'ready' },
      { warmup: 'ready', report: report('unknown', false), chip: 'unknown-state' },
      { warmup: 'ready', report: report('ready', false), chip: 'unknown-state' },
      { warmup: 'ready', report: report('error', false), chip: 'unreachable' },
      { warmup: 'ready', report: undefined, chip: 'unreachable' },
      { warmup: 'ready', report: report('paused', true, 'paused'), chip: 'paused' },
      { warmup: 'ready', report: report('paper-out', true, 'paper_out'), chip: 'paper-out' },
      { warmup: 'ready', report: report('head-open', true, 'head_open'), chip: 'head-open' },
      { warmup: 'ready', report: report('ribbon-out', true, 'ribbon_out'), chip: 'ribbon-out' },
      { warmup: 'ready', report: report('paper-jam', true, 'paper_jam'), chip: 'paper-jam' },
      { warmup: 'ready', report: report('error', true, 'error'), chip: 'printer-error' },
      { warmup: 'ready', report: report('buffer-full', true, 'buffer_full'), chip: 'buffer-full' },
      { warmup: 'ready', report: report('busy', true), chip: 'error' },
      { warmup: 'driver', report: undefined, chip: 'driver' },
      { warmup: 'unreachable', report: undefined, chip: 'unreachable' },
      { warmup: 'unconfigured', report: undefined, chip: 'unconfigured' },
    ];
    for (const { warmup, report: answer, chip } of cases) expect(chipStatus(warmup, answer), `${warmup} ${JSON.stringify(answer)}`).toBe(chip);
    // Every chip of a hold is a stopped chip: beside it nothing prints by itself.
    for (const held of HOLDS) expect(isStoppedStatus(heldChip(held)), held).toBe(true);
    for (const chip of ['ready', 'error', 'unreachable', 'unknown-state'] as const) expect(isStoppedStatus(chip), chip).toBe(false);
    expect(translate('ru', 'ws.printerStatus.unknownState')).toBe('Принтер: состояние неизвестно');
  });

  it('asks the printer once at a start: the first screen under the same settings takes the page\'s warm-up and question, later ones ask anew', async () => {
    const asked: string[] = [];
    const invoke = ((channel: string) => {
      asked.push(channel);
      return Promise.resolve(channel === 'printer:warmup' ? { ok: true, results: { pack: 'ready' } } : { status: 'ready', supportsBidirectionalStatus: true });
    }) as unknown as Invoke;
    const pack = { id: 'pack', active: true, connection: 'tcp', protocol: 'zpl', ip: '127.0.0.1', port: 9100 };
    const settings = { packPrinter: pack, autoPrintOnStable: true };
    const starts = printerStarts();
    starts.beginAtStart(invoke, settings);
    starts.beginAtStart(invoke, settings);
    // The screen's own copy of the same settings, and a change that concerns no printer.
    const first = starts.take(invoke, { ...settings, packPrinter: { ...pack }, autoPrintOnStable: false });
    expect(await first.warmed).toBe('ready');
    expect(await first.report).toMatchObject({ supportsBidirectionalStatus: true });
    expect(asked).toEqual(['printer:warmup', 'detect-printer-capabilities']);
    await starts.take(invoke, settings).report;
    expect(asked).toHaveLength(4);
    // Settings changed before the screen opened: the page's answer is for another printer.
    starts.beginAtStart(invoke, settings);
    await starts.take(invoke, { packPrinter: { ...pack, port: 9101 } }).report;
    expect(asked).toHaveLength(8);
    // No printer to ask: nothing begins at start.
    const none = printerStarts();
    none.beginAtStart(invoke, { packPrinter: { ...pack, active: false } });
    expect(asked).toHaveLength(8);
  });

  it('gives the reason of a label that did not print in the page language', () => {
    const cases: Array<{ cause: string; outcome: 'failed' | 'uncertain'; ru: RegExp }> = [
      { cause: 'TCP printer connect 127.0.0.1:9100: Connection refused (os error 111)', outcome: 'failed', ru: /не принимает соединение/ },
      { cause: 'TCP printer write timeout: timed out', outcome: 'uncertain', ru: /не ответил вовремя/ },
      { cause: 'printer "Pack ZPL" unreachable (failing fast for 942ms)', outcome: 'failed', ru: /^принтер недоступен/ },
      { cause: 'Connection reset by peer (os error 104)', outcome: 'uncertain', ru: /оборвал соединение/ },
      { cause: 'TCP printer resolve nohost: Name or service not known', outcome: 'failed', ru: /адрес принтера не найден/ },
      { cause: 'printer backend is not ready: no printer', outcome: 'failed', ru: /не готов к печати/ },
      { cause: 'DELIVERY_UNCERTAIN: something else', outcome: 'uncertain', ru: /не подтвердил/ },
      { cause: 'something else', outcome: 'failed', ru: /не отправлена/ },
      {
        cause: 'Windows spooler EndDocPrinter: CUPS job 7 on Holding was held by the queue for 2104 ms and not printed (job-hold-until-specified)',
        outcome: 'failed',
        ru: /^системная очередь печати задержала этикетку, и она не напечатана$/,
      },
    ];
    for (const { cause, outcome, ru } of cases) {
      const key = labelReasonKey(cause, outcome);
      expect(translate('ru', key), cause).toMatch(ru);
      for (const lang of ['uk', 'de', 'en']) expect(translate(lang, key), `${lang} ${cause}`).not.toMatch(/TCP|os error|Connection/);
    }
  });

  it('tells a label the printer took only part of as possibly cut short, as the native station does', () => {
    const cases: Array<[string | undefined, boolean]> = [
      ['TCP printer acknowledged 1200 of 4793 bytes and no more', true],
      ['print server took 10 of 10 bytes', false],
      ['TCP printer acknowledged 0 of 4793 bytes', false],
      ['TCP printer write timed out (512 bytes written, phase=write)', true],
      ['TCP printer write failed (0 bytes written, phase=write)', false],
      ['TCP printer did not answer the status query after the label', false],
      [undefined, false],
    ];
    for (const [cause, cut] of cases) expect(labelCutShort(cause), String(cause)).toBe(cut);
    for (const lang of ['ru', 'en', 'de', 'uk']) {
      expect(translate(lang, 'ws.printPartial', { num: '5' }), lang).not.toBe(translate(lang, 'ws.printUncertain', { num: '5' }));
      expect(translate(lang, 'ws.printPartial', { num: '5' }), lang).toContain('5');
    }
  });

  it('tells a pack\'s stored reason in the page language, the raw cause beneath it', () => {
    // A role that had no printer when the label was due: the page's own cause, its words alone.
    for (const lang of ['ru', 'en', 'de'] as const) {
      const text = translate(lang, 'ws.labelReason.noPrinter');
      expect(shownLabelReason(NO_PRINTER_CAUSE.boxPrinter, (key, values) => translate(lang, key, values)), lang).toEqual({ text, cause: text });
    }
    const refused = labelTemplateCause(12, 'Филе куриное', 'table t3 takes more drawing than one label may cost');
    const cases: Array<{ stored: string; en: string; cause: string }> = [
      { stored: refused, en: 'label template #12 (product «Филе куриное») cannot be printed', cause: 'table t3 takes more drawing than one label may cost' },
      { stored: 'шаблон этикетки #0: no label document', en: 'label template #0 cannot be printed', cause: 'no label document' },
      { stored: 'TCP printer connect 127.0.0.1:9100: Connection refused (os error 111)', en: 'the printer does not accept the connection', cause: 'TCP printer connect 127.0.0.1:9100: Connection refused (os error 111)' },
      // A value the barcode's symbology does not take blames the value, not the template.
      ...[
        'barcode code128 exceeds its 80-byte limit',
        'barcode value exceeds 4096 UTF-8 bytes',
        'barcode b1: EAN-13 check digit is 1, expected 7',
        'barcode b1: ITF value has an odd number of digits (5)',
        'barcode ean13 contains invalid data: 12AB',
        'invalid GS1 application identifier: 9x',
      ].map((cause) => ({ stored: labelTemplateCause(12, 'Филе куриное', cause), en: 'the barcode value on the label of template #12 (product «Филе куриное») cannot be printed', cause })),
    ];
    for (const { stored, en, cause } of cases) {
      expect(shownLabelReason(stored, (key, values) => translate('en', key, values)), stored).toEqual({ text: en, cause });
      for (const lang of ['en', 'de']) {
        const shown = shownLabelReason(stored, (key, values) => translate(lang, key, values));
        // Only the product's own name may stay in Cyrillic on a station in another language.
        expect(shown.text.replace('Филе куриное', ''), `${lang} ${stored}`).not.toMatch(/[а-яё]/i);
        expect(shownRefusal(stored, (key, values) => translate(lang, key, values))).toContain(cause);
      }
    }
    expect(shownLabelReason(refused, t).text).toBe('шаблон этикетки #12 (товар «Филе куриное») нельзя напечатать');
    expect(shownLabelReason(labelTemplateCause(12, 'Филе куриное', 'barcode code128 exceeds its 80-byte limit'), t).text).toBe('значение штрихкода в этикетке по шаблону #12 (товар «Филе куриное») нельзя напечатать');
  });
});
