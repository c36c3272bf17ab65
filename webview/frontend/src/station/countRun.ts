// A counted run of fixed-weight packs: packs per box times boxes, recorded one by one at the
// product's fixed weight, each label printed while the next pack is prepared, at most one print
// in flight, and every box closed once its last label has settled.

import { type BoxCloseResult, closeBoxAndLabel, labelClosedBox } from './boxClose';
import { buildLabelData, nextBoxNumber } from './labelData';
import { applyRecordAnswer, BoxElsewhereRefused, boxElsewhereOf, closedBoxOf, packRecord, printLabelOutcome, type LabelPrintOutcome } from './packPrint';
import { recordPackJobKey } from '../print/orchestration/recordAndPrint';
import type { Counters, Invoke, JsonObject, LastLabel, StationSnapshot } from './stationTypes';

export interface CountRunDeps {
  invoke: Invoke;
  /** The station's snapshot with the run's own counters. */
  snapshotFor: (counters: Counters) => StationSnapshot;
  packPrinter: JsonObject | null;
  boxPrinter: JsonObject | null;
  stopRequested: () => boolean;
  requestStop: () => void;
  onProgress: (box: number, pack: number) => void;
  onCounters: (counters: Counters) => void;
  /** The station's counters of the product now: the run counts nothing by itself. */
  readCounters: () => Promise<Counters>;
  onLastLabel: (label: LastLabel) => void;
  /** A pack label did not print for sure; `held` when the printer holds it. */
  onPrintFailed: (held?: string) => void;
  /** The operator's text for a box that did not close; `notOpen` when it was no longer open. */
  boxNotClosedText: (boxNumber: string, error: string, notOpen: boolean) => string;
}

export interface CountRunPlan {
  fixedKg: number;
  packsPerBox: number;
  boxes: number;
  start: Counters;
}

export const RUN_RECORD_FAILED = 'DB record failed';

/** Runs the plan; resolves with the counters of the recorded packs, rejects with the failure. */
export async function runCountRun(deps: CountRunDeps, plan: CountRunPlan): Promise<Counters> {
  const { invoke } = deps;
  let local: Counters = { ...plan.start };
  let pending: Promise<LabelPrintOutcome> | null = null;
  let pendingLabel: LastLabel | null = null;
  const settle = async () => {
    if (!pending) return true;
    const result = await pending;
    pending = null;
    const printed = result.outcome === 'sent';
    if (!printed) {
      // The label that did not print for sure may be on paper (or waits in a stopped printer),
      // so a repeat of it asks first.
      if (pendingLabel) deps.onLastLabel({ ...pendingLabel, unconfirmed: true, ...(result.held ? { held: result.held } : {}) });
      deps.onPrintFailed(result.held);
      deps.requestStop();
    }
    return printed;
  };
  try {
    for (let box = 1; box <= plan.boxes && !deps.stopRequested(); box += 1) {
      let inRunBox = 0;
      for (let pack = 1; pack <= plan.packsPerBox && !deps.stopRequested(); pack += 1) {
        deps.onProgress(box, pack);
        const snapshot = deps.snapshotFor(local);
        const packDoc = snapshot.labels.packDoc!;
        const data = buildLabelData(snapshot, { weight: plan.fixedKg });
        const boxNumber = local.currentBoxNumber ?? String(data.box_number);
        const record = packRecord(snapshot, data, plan.fixedKg, boxNumber);
        if (!(await settle()) || deps.stopRequested()) break;
        const reply = await invoke('record-pack', record);
        // Beside another product's open box nothing was recorded: the run stops and the
        // operator is asked about that box.
        const elsewhere = boxElsewhereOf(reply);
        if (elsewhere) throw new BoxElsewhereRefused(elsewhere);
        if (reply?.success !== true) throw new Error(RUN_RECORD_FAILED);
        const applied = applyRecordAnswer(local, data, reply);
        const jobIdempotencyKey = recordPackJobKey(reply.packId);
        pending = printLabelOutcome(invoke, {
          labelDoc: packDoc,
          data: applied.printed,
          ...(deps.packPrinter ? { printerConfig: deps.packPrinter } : {}),
          ...(jobIdempotencyKey ? { jobIdempotencyKey } : {}),
        });
        pendingLabel = { doc: packDoc, data: applied.printed, kind: 'pack', ...(reply.packId !== undefined && reply.packId !== null ? { packId: reply.packId as number | string } : {}) };
        deps.onLastLabel(pendingLabel);
        local = await deps.readCounters();
        inRunBox += 1;
        deps.onCounters(local);
        // The pack filled its box at the product's count: the station closed it with its packs.
        const filled = closedBoxOf(reply);
        if (filled || inRunBox === plan.packsPerBox) {
          // A box whose last label did not print stays open for the operator.
          if (!(await settle())) break;
          const closing = deps.snapshotFor(local);
          const labelCount = Number(closing.product.close_box_counter ?? 0) || 0;
          let close: BoxCloseResult;
          if (filled) close = labelClosedBox(closing, invoke, filled, deps.boxPrinter, labelCount);
          else {
            const closedNumber = local.currentBoxNumber ?? nextBoxNumber(closing, closing.labels.boxDoc);
            close = await closeBoxAndLabel(invoke, closing, { boxId: local.currentBoxId ?? ((reply.boxId as number | string | undefined) ?? null), boxNumber: closedNumber, labelCount }, deps.boxPrinter);
            if (!close.closed) throw new Error(deps.boxNotClosedText(closedNumber, close.error ?? '', close.notOpen === true));
          }
          if (close.lastLabel) deps.onLastLabel(close.lastLabel);
          local = await deps.readCounters();
          deps.onCounters(local);
        }
      }
    }
  } catch (error) {
    deps.requestStop();
    await pending;
    deps.onCounters(local);
    throw error;
  }
  await settle();
  deps.onCounters(local);
  return local;
}
