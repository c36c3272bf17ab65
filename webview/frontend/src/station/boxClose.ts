// Closing a box: the station closes it with its own packs (the pack that fills it closes it in
// the transaction that records the pack; the close button closes it with the weights of its
// packs), and only a closed box gets its label, carrying the count and weight the station closed
// it with, never a tally of the page.

import { errorText } from '../bridge/errorReport';
import { deliveryFailureOutcome, deliveryHeld } from '../print/orchestration/commandCall';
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

const BOX_LABEL_PREFIX = 'record-box:';

/**
 * The key of a box's label, "record-box:<box>": the station owes the label under it from the close
 * on, and prints it once, on whichever printer and whoever sends it.
 */
export function boxLabelKey(boxId: number | string): string {
  return BOX_LABEL_PREFIX + String(boxId);
}

/** Prints the label of a box the station closed, with the count and weight it closed it with. */
export function labelClosedBox(snapshot: StationSnapshot, invoke: Invoke, closed: ClosedBoxReply, boxPrinter: JsonObject | null, labelCount: number, batch?: string): BoxCloseResult {
  const boxDoc = snapshot.labels.boxDoc;
  if (!boxDoc) return { closed: true, error: null, lastLabel: null, labelPrint: null };
  if (!boxPrinter) return { closed: true, error: null, lastLabel: null, labelPrint: null, printerMissing: true };
  const data = boxLabelData(snapshot, { boxNet: closed.weightNetto, count: closed.packs, boxNumber: closed.boxNumber, limit: closed.limit > 0 ? closed.limit : labelCount, batch });
  const labelPrint = printLabelOutcome(invoke, { labelDoc: boxDoc, data, printerConfig: boxPrinter, jobIdempotencyKey: boxLabelKey(closed.boxId) }).then((result) => {
    if (result.outcome !== 'sent') console.error('[printBoxLabel] print not confirmed:', result.outcome, result.reason ?? '');
    return result;
  });
  return { closed: true, error: null, lastLabel: { doc: boxDoc, data, kind: 'box', boxId: closed.boxId }, labelPrint };
}

/** What became of Повтор of a box label. */
export type BoxRepeatOutcome = LabelPrintOutcome | { outcome: 'already-sent' };

/**
 * Повтор of a box label: the station sends the box's label job once more as a repeat, at the
 * printer it went to (the box printer), one copy for a double tap. A box the station holds no
 * label job for (its label never reached the print queue), or whose label failed without one byte
 * sent, gets its own label, under its key, drawn for the box printer as the settings name it now;
 * one printed whose stored bytes suit no printer now (its printer speaks another language, or the
 * station keeps them no more) gets a copy drawn so, under a repeat key.
 */
export async function repeatBoxLabel(invoke: Invoke, label: LastLabel, boxPrinter: JsonObject | null): Promise<BoxRepeatOutcome> {
  const own = (jobIdempotencyKey?: string) => printLabelOutcome(invoke, { labelDoc: label.doc, data: label.data, printerConfig: boxPrinter, ...(jobIdempotencyKey ? { jobIdempotencyKey } : {}) });
  if (label.boxId === undefined) return own();
  let reply: { alreadySent?: boolean; noJob?: boolean; copy?: boolean } | null;
  try {
    reply = await invoke('repeat-box-label', { boxId: label.boxId });
  } catch (error) {
    const outcome = deliveryFailureOutcome(error);
    const held = deliveryHeld(error);
    return { outcome, reason: error instanceof Error ? error.message : String(error), ...(outcome === 'uncertain' && held ? { held } : {}) };
  }
  if (reply?.alreadySent === true) return { outcome: 'already-sent' };
  // A printed label whose stored bytes suit no printer now is drawn anew, as a copy of its own.
  if (reply?.noJob === true) return own(reply.copy === true ? boxRepeatKey(label.boxId) : boxLabelKey(label.boxId));
  return { outcome: 'sent' };
}

/**
 * The key of a copy of a box's label the page draws itself: "record-box-repeat:<box>:<n>", <n>
 * new for every press, so it is one more label that still names its box.
 */
export function boxRepeatKey(boxId: number | string): string {
  const words = new Uint32Array(2);
  crypto.getRandomValues(words);
  return `record-box-repeat:${String(boxId)}:${Date.now().toString(36)}${words[0].toString(36)}${words[1].toString(36)}`;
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
