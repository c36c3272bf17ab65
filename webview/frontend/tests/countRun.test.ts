import { describe, expect, it, vi } from 'vitest';
import { type CountRunDeps, runCountRun, RUN_RECORD_FAILED } from '../src/station/countRun';
import { NO_LABELS, type StationSnapshot, ZERO_COUNTERS } from '../src/station/stationTypes';
import { jobProgress, nextProgress, quantityText } from '../src/station/printJobs';
import { toleranceText, weightInRange } from '../src/station/tolerance';
import { translate } from '../src/i18n/lookup';

const product = { id: 5, name: 'Сыр', article: '1', exp_date: 5, close_box_counter: 0, fixed_weight_grams: 500 };

/** `printReplies`: the outcomes of the next prints in turn (true sent, false not confirmed, or an outcome), then sent. */
function harness(printReplies: Array<boolean | object> = []) {
  const channels: string[] = [];
  let packId = 0;
  let boxId = 100;
  let openBox: number | null = null;
  // What the station keeps: the run reads its counters, it counts nothing itself.
  const station = { totalUnits: 0, totalBoxes: 0, boxesInPallet: 0, unitsInBox: 0, boxNetWeight: 0 };
  const invoke = vi.fn(async (channel: string, payload?: any) => {
    channels.push(channel);
    if (channel === 'record-pack') {
      const created = openBox === null;
      if (created) {
        openBox = ++boxId;
        station.totalBoxes += 1;
        station.boxesInPallet += 1;
      }
      station.totalUnits += 1;
      station.unitsInBox += 1;
      station.boxNetWeight += payload.weight_netto;
      return { success: true, packId: ++packId, boxId: openBox, boxNumber: String(openBox), newBoxCreated: created, barcodeValue: `B${packId}` };
    }
    if (channel === 'close-box') {
      expect(payload.boxId).toBe(openBox);
      const closedBox = { boxId: openBox, boxNumber: String(openBox), packs: station.unitsInBox, limit: 0, weightNetto: station.boxNetWeight, weightBrutto: station.boxNetWeight };
      openBox = null;
      station.unitsInBox = 0;
      station.boxNetWeight = 0;
      return { success: true, closedBox };
    }
    if (channel === 'print-label-outcome') {
      const reply = printReplies.length > 0 ? printReplies.shift() : true;
      return reply === true ? { outcome: 'sent' } : reply === false ? { outcome: 'uncertain' } : reply;
    }
    return null;
  });
  let stop = false;
  const snapshotFor = (counters: typeof ZERO_COUNTERS): StationSnapshot => ({
    product,
    containers: [],
    numbering: {},
    stationNumber: null,
    operator: null,
    labels: { ...NO_LABELS, packDoc: { elements: [] }, boxDoc: { elements: [] } },
    counters,
    batch: '',
    markingDate: new Date(2026, 0, 1),
  });
  const deps: CountRunDeps = {
    invoke,
    snapshotFor,
    packPrinter: { id: 'pack' },
    boxPrinter: { id: 'box' },
    stopRequested: () => stop,
    requestStop: () => (stop = true),
    onProgress: vi.fn(),
    onCounters: vi.fn(),
    readCounters: async () => ({ ...station, currentBoxId: openBox, currentBoxNumber: openBox === null ? null : String(openBox) }),
    onLastLabel: vi.fn(),
    onPrintFailed: vi.fn(),
    boxNotClosedText: (num, error) => `box ${num}: ${error}`,
  };
  return { deps, invoke, channels, stopped: () => stop, stopNow: () => (stop = true) };
}

describe('count run', () => {
  it('records 2 boxes of 3 packs at the fixed weight with 6 pack labels, 2 closes and 2 box labels', async () => {
    const h = harness();
    const counters = await runCountRun(h.deps, { fixedKg: 0.5, packsPerBox: 3, boxes: 2, start: ZERO_COUNTERS });
    const count = (name: string) => h.channels.filter((channel) => channel === name).length;
    // The box labels go with their outcome.
    expect([count('record-pack'), count('print-label-outcome'), count('close-box')]).toEqual([6, 8, 2]);
    expect(counters).toMatchObject({ totalUnits: 6, totalBoxes: 2, boxesInPallet: 2, unitsInBox: 0, currentBoxId: null });
    expect(h.stopped()).toBe(false);
    const records = h.invoke.mock.calls.filter(([channel]) => channel === 'record-pack').map(([, payload]) => payload);
    expect(records.every((record: any) => record.weight_brutto === 0.5)).toBe(true);
    const packPrints = h.invoke.mock.calls.filter(([channel, payload]) => channel === 'print-label-outcome' && String((payload as any).jobIdempotencyKey).startsWith('record-pack:'));
    expect(packPrints.map(([, payload]) => (payload as any).jobIdempotencyKey)).toEqual([1, 2, 3, 4, 5, 6].map((id) => `record-pack:${id}`));
    // Each box label goes under its box's own key.
    const boxPrints = h.invoke.mock.calls.filter(([channel, payload]) => channel === 'print-label-outcome' && String((payload as any).jobIdempotencyKey).startsWith('record-box:'));
    expect(boxPrints).toHaveLength(2);
  });

  it('stops before the next record when a pack label is refused', async () => {
    // Not confirmed, or held by a stopped printer: the run stops, and Повтор asks its own question.
    for (const [reply, held] of [[false, undefined], [{ outcome: 'uncertain', held: 'paused' }, 'paused']] as const) {
      const h = harness([reply]);
      await runCountRun(h.deps, { fixedKg: 0.5, packsPerBox: 3, boxes: 2, start: ZERO_COUNTERS });
      expect(h.channels).toEqual(['record-pack', 'print-label-outcome']);
      expect(h.deps.onPrintFailed).toHaveBeenCalledWith(held);
      expect(h.stopped()).toBe(true);
      // The label that did not print for sure is the one Повтор repeats, after asking.
      const labels = (h.deps.onLastLabel as ReturnType<typeof vi.fn>).mock.calls.map(([label]) => label);
      expect(labels.at(-1)).toMatchObject({ unconfirmed: true, data: { barcode: 'B1' }, ...(held ? { held } : {}) });
    }
  });

  it('ends after the pack in progress when stopped', async () => {
    const h = harness();
    (h.deps.onProgress as ReturnType<typeof vi.fn>).mockImplementation((_box: number, pack: number) => pack === 2 && h.stopNow());
    const counters = await runCountRun(h.deps, { fixedKg: 0.5, packsPerBox: 3, boxes: 2, start: ZERO_COUNTERS });
    expect(h.channels.filter((channel) => channel === 'record-pack')).toHaveLength(1);
    expect(counters.totalUnits).toBe(1);
  });

  it('fails when a record is not accepted', async () => {
    const h = harness();
    h.invoke.mockImplementationOnce(async () => ({ success: false }));
    await expect(runCountRun(h.deps, { fixedKg: 0.5, packsPerBox: 1, boxes: 1, start: ZERO_COUNTERS })).rejects.toThrow(RUN_RECORD_FAILED);
  });
});

describe('tolerance and job progress', () => {
  it('accepts weights within the product tolerance', () => {
    const limited = { id: 1, min_weight_grams: 495, max_weight_grams: 505 };
    expect([0.504, 0.506, 0.494].map((kg) => weightInRange(kg, limited))).toEqual([true, false, false]);
    expect(weightInRange(9, { id: 1, min_weight_grams: 495 })).toBe(true);
  });

  it('writes the tolerance in the page language\'s unit', () => {
    const limited = { id: 1, min_weight_grams: 3900, max_weight_grams: 0 };
    const shown = ['ru', 'en', 'de', 'uk'].map((lang) => toleranceText(3.935, limited, translate(lang, 'products.gram')));
    expect(shown).toEqual(['3935 г (3900–∞ г)', '3935 g (3900–∞ g)', '3935 g (3900–∞ g)', '3935 г (3900–∞ г)']);
  });

  it('counts pieces and kilograms', () => {
    const kgJob = { job_id: 1, nomenclature_id: 1, quantity: 2, quantity_unit: 'kg' };
    expect(nextProgress(nextProgress(0, kgJob, 0.512), kgJob, 0.488)).toBe(1);
    expect(nextProgress(2, { ...kgJob, quantity_unit: 'pcs' }, 0.512)).toBe(3);
    expect(jobProgress({ ...kgJob, printed_qty: 3 })).toBe(100);
    expect(jobProgress({ ...kgJob, quantity: 0 })).toBe(0);
    const t = (key: string) => key;
    expect([quantityText(1.5, kgJob, t), quantityText(2.9, { ...kgJob, quantity_unit: 'pcs' }, t)]).toEqual(['1.500 pj.kg', '2 pj.pcs']);
  });
});
