// Closing a box: the close is awaited and only a closed box gets its label and resets the
// counters, so a box that failed to close is neither labelled twice nor lost from the count.

import { errorText } from '../bridge/errorReport';
import { boxLabelData } from './labelData';
import { printLabelOutcome, type LabelPrintOutcome } from './packPrint';
import type { Counters, Invoke, JsonObject, LastLabel, StationSnapshot } from './stationTypes';
import { boxGrossWeight } from './weights';

export interface BoxToClose {
  boxId: number | string | null;
  boxNumber: string;
  boxNet: number;
  count: number;
  /** `count` of the box label: the box limit or the product's `close_box_counter`. */
  labelCount: number;
  batch?: string;
}

export interface BoxCloseResult {
  closed: boolean;
  error: string | null;
  /** The box was no longer open (closed by another press or screen, or deleted): nothing changed. */
  notOpen?: boolean;
  lastLabel: LastLabel | null;
  /** What became of the box label: printed, held by the printer, maybe on paper, or not sent. */
  labelPrint: Promise<LabelPrintOutcome> | null;
  /** The box has a label but no active box printer: it closed unlabelled. */
  printerMissing?: boolean;
}

export async function closeBoxAndLabel(
  invoke: Invoke,
  snapshot: StationSnapshot,
  box: BoxToClose,
  boxPrinter: JsonObject | null,
): Promise<BoxCloseResult> {
  if (box.boxId !== null && box.boxId !== undefined) {
    try {
      const reply = await invoke('close-box', {
        boxId: box.boxId,
        weightNetto: box.boxNet,
        weightBrutto: boxGrossWeight(box.boxNet, snapshot),
      });
      if (reply?.success !== true) return { closed: false, error: `box ${box.boxNumber} is not open`, notOpen: true, lastLabel: null, labelPrint: null };
    } catch (error) {
      return { closed: false, error: errorText(error), lastLabel: null, labelPrint: null };
    }
  }
  const boxDoc = snapshot.labels.boxDoc;
  if (!boxDoc) return { closed: true, error: null, lastLabel: null, labelPrint: null };
  if (!boxPrinter) return { closed: true, error: null, lastLabel: null, labelPrint: null, printerMissing: true };
  const data = boxLabelData(snapshot, { boxNet: box.boxNet, count: box.count, boxNumber: box.boxNumber, limit: box.labelCount, batch: box.batch });
  const labelPrint = printLabelOutcome(invoke, { labelDoc: boxDoc, data, printerConfig: boxPrinter }).then((result) => {
    if (result.outcome !== 'sent') console.error('[printBoxLabel] print not confirmed:', result.outcome, result.reason ?? '');
    return result;
  });
  return { closed: true, error: null, lastLabel: { doc: boxDoc, data, kind: 'box' }, labelPrint };
}

/** Counters once a box is closed: empty box, one more box on the pallet, no open box. */
export function countersAfterClose(counters: Counters, extraUnits = 0): Counters {
  return {
    ...counters,
    unitsInBox: 0,
    boxNetWeight: 0,
    boxesInPallet: counters.boxesInPallet + 1,
    totalUnits: counters.totalUnits + extraUnits,
    currentBoxId: null,
    currentBoxNumber: null,
  };
}
