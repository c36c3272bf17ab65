// Closing a box: the station closes it with its own packs (the pack that fills it closes it in
// the transaction that records the pack; the close button closes it with the weights of its
// packs), and only a closed box gets its label, carrying the count and weight the station closed
// it with, never a tally of the page.

import { errorText } from '../bridge/errorReport';
import type { ClosedBoxReply } from '../bridge/channelMap';
import { boxLabelData } from './labelData';
import { closedBoxOf, printLabelOutcome, type LabelPrintOutcome } from './packPrint';
import type { Invoke, JsonObject, LastLabel, StationSnapshot } from './stationTypes';

export type { ClosedBoxReply };
export { closedBoxOf };

export interface BoxToClose {
  boxId: number | string | null;
  boxNumber: string;
  /** `count` of the box label when the station's answer names no limit: the product's `close_box_counter`. */
  labelCount: number;
  batch?: string;
}

export interface BoxCloseResult {
  closed: boolean;
  error: string | null;
  /** The box was no longer open (closed by another press, screen or page, or deleted): nothing changed. */
  notOpen?: boolean;
  lastLabel: LastLabel | null;
  /** What became of the box label: printed, held by the printer, maybe on paper, or not sent. */
  labelPrint: Promise<LabelPrintOutcome> | null;
  /** The box has a label but no active box printer: it closed unlabelled. */
  printerMissing?: boolean;
}

/** Prints the label of a box the station closed, with the count and weight it closed it with. */
export function labelClosedBox(snapshot: StationSnapshot, invoke: Invoke, closed: ClosedBoxReply, boxPrinter: JsonObject | null, labelCount: number, batch?: string): BoxCloseResult {
  const boxDoc = snapshot.labels.boxDoc;
  if (!boxDoc) return { closed: true, error: null, lastLabel: null, labelPrint: null };
  if (!boxPrinter) return { closed: true, error: null, lastLabel: null, labelPrint: null, printerMissing: true };
  const data = boxLabelData(snapshot, { boxNet: closed.weightNetto, count: closed.packs, boxNumber: closed.boxNumber, limit: closed.limit > 0 ? closed.limit : labelCount, batch });
  const labelPrint = printLabelOutcome(invoke, { labelDoc: boxDoc, data, printerConfig: boxPrinter }).then((result) => {
    if (result.outcome !== 'sent') console.error('[printBoxLabel] print not confirmed:', result.outcome, result.reason ?? '');
    return result;
  });
  return { closed: true, error: null, lastLabel: { doc: boxDoc, data, kind: 'box' }, labelPrint };
}

export async function closeBoxAndLabel(invoke: Invoke, snapshot: StationSnapshot, box: BoxToClose, boxPrinter: JsonObject | null): Promise<BoxCloseResult> {
  if (box.boxId === null || box.boxId === undefined) return { closed: false, error: `box ${box.boxNumber} is not open`, notOpen: true, lastLabel: null, labelPrint: null };
  let closed: ClosedBoxReply | null;
  try {
    // The weights are the station's: it closes the box with what its packs weigh.
    const reply = await invoke('close-box', { boxId: box.boxId, weightNetto: 0, weightBrutto: 0 });
    if (reply?.success !== true) return { closed: false, error: `box ${box.boxNumber} is not open`, notOpen: true, lastLabel: null, labelPrint: null };
    closed = closedBoxOf(reply);
  } catch (error) {
    return { closed: false, error: errorText(error), lastLabel: null, labelPrint: null };
  }
  if (!closed) return { closed: true, error: null, lastLabel: null, labelPrint: null };
  return labelClosedBox(snapshot, invoke, closed, boxPrinter, box.labelCount, box.batch);
}
