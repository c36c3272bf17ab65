// Recording one pack and printing its label: the record goes first; a label that did not reach
// the printer is sent once more under the same duplicate guard, so the pack is never printed
// twice; an unanswered print is reported as uncertain and not sent again.

import { isObject } from '../shared/json';
import { deliveryFailureOutcome, deliveryHeld } from '../print/orchestration/commandCall';
import { recordPackJobKey } from '../print/orchestration/recordAndPrint';
import { buildLabelData, expiryDate, packBarcode } from './labelData';
import type { RecordKeys } from './recordKeys';
import type { Counters, Invoke, JsonObject, LastLabel, StationSnapshot } from './stationTypes';
import { isHold } from './labelName';
import { heldByQueue } from './labelReason';
import { isNumberTaken, type PanRefusal, panRefusalOf, type PanRequest } from './panLoad';
import { netPackWeight } from './weights';
import type { ClosedBoxReply } from '../bridge/channelMap';
import type { UnlabelledPack } from './unlabelledPacks';

export type PackPrintOutcome = 'sent' | 'failed' | 'uncertain' | 'not-sent';

export interface PackPrintResult {
  /** The box this pack filled, closed by the station in the transaction that recorded the pack. */
  closedBox: ClosedBoxReply | null;
  netWeight: number;
  packNumber: string;
  lastLabel: LastLabel;
  outcome: PackPrintOutcome;
  /** Why the label was not sent, when it was not. */
  reason?: string;
  /** The printer has the label and holds it until it is ready: 'paused', 'paper_out', 'head_open'. */
  held?: string;
  /** The second print on the pack printer, when the first did not reach it: its own outcome. */
  retry: Promise<LabelPrintOutcome> | null;
  /** The label was refused before the printer (its template cannot be drawn): no second print. */
  refused?: true;
}

/** What became of one label print: sent, maybe on paper (or held by the printer), or not sent. */
export interface LabelPrintOutcome {
  outcome: 'sent' | 'failed' | 'uncertain';
  reason?: string;
  held?: string;
  /** Refused before the printer: its template cannot be drawn. */
  refused?: true;
}

export const RECORD_FAILED = 'Database recording failed';

export type { PanRequest };

/**
 * The station recorded nothing for the load on its pan: it has its pack already (recorded before
 * a reload, on another page, or before the station's restart), it lay there before the start, it
 * was put on without the pan being empty between, or the pan holds no load.
 */
export class PanRefused extends Error {
  constructor(readonly refusal: PanRefusal) {
    super(refusal.pack ? `the load on the pan already has pack ${refusal.pack.number}` : `the station's pan refused the record: ${refusal.reason}`);
  }
}

/** The closed box of a station answer ("closedBox" of a record or a close), or null. */
export function closedBoxOf(answer: unknown): ClosedBoxReply | null {
  const box = isObject(answer) ? answer.closedBox : null;
  if (!isObject(box) || box.boxId === undefined || box.boxId === null) return null;
  const number = (value: unknown) => (Number.isFinite(Number(value)) ? Number(value) : 0);
  return {
    boxId: number(box.boxId),
    boxNumber: String(box.boxNumber ?? ''),
    packs: number(box.packs),
    limit: number(box.limit),
    weightNetto: number(box.weightNetto),
    weightBrutto: number(box.weightBrutto),
  };
}

/**
 * The station holds another product for the screen (chosen on another page whose event has not
 * come yet): nothing was recorded, and the screen is to show the station's product.
 */
export class ProductChanged extends Error {
  constructor(readonly chosen: number | string | null) {
    super('the product of the screen was changed on the station');
  }
}

/** Another product's open box, beside which the station records nothing (one open box at a time). */
export interface BoxElsewhere {
  boxId: number | string;
  boxNumber: string;
  productId: number | string;
  /** The catalogue's name; for a product the catalogue no longer has, the name the records know, or ''. */
  productName: string;
  inCatalogue: boolean;
  /** Its close prints a box label: its product names a box label template. */
  hasBoxLabel: boolean;
  packs: number;
  /** The screen that keeps its product ("weighing", "fixed_weight"), or null when none does. */
  screen: string | null;
}

/** The station refused the record: another product's box is open. Nothing was recorded. */
export class BoxElsewhereRefused extends Error {
  constructor(readonly box: BoxElsewhere) {
    super(`box ${box.boxNumber} of another product is open: nothing was recorded`);
  }
}

/** The open box of another product a record was refused beside, from the station's answer, or null. */
export function boxElsewhereOf(answer: unknown): BoxElsewhere | null {
  const box = isObject(answer) ? answer.boxElsewhere : null;
  if (!isObject(box) || (typeof box.boxId !== 'number' && typeof box.boxId !== 'string')) return null;
  return {
    boxId: box.boxId,
    boxNumber: String(box.boxNumber ?? ''),
    productId: typeof box.productId === 'number' || typeof box.productId === 'string' ? box.productId : 0,
    productName: typeof box.productName === 'string' ? box.productName : '',
    inCatalogue: box.inCatalogue === true,
    hasBoxLabel: box.hasBoxLabel === true,
    packs: Number.isFinite(Number(box.packs)) ? Number(box.packs) : 0,
    screen: typeof box.screen === 'string' ? box.screen : null,
  };
}

/** The pack record of the station for a label about to be printed. */
export function packRecord(snapshot: StationSnapshot, data: JsonObject, gross: number, boxNumber: string): JsonObject {
  let barcode: { value: string; spec?: JsonObject };
  try {
    barcode = packBarcode(snapshot, data, boxNumber);
  } catch {
    barcode = { value: '' };
  }
  return {
    number: data.pack_number,
    box_number: boxNumber,
    nomenclature_id: snapshot.product.id,
    weight_netto: data._raw_weight_netto_pack,
    weight_brutto: gross,
    barcode_value: barcode.value,
    ...(barcode.spec ? { barcode_spec: barcode.spec } : {}),
    station_number: snapshot.stationNumber === null ? '' : String(snapshot.stationNumber),
    production_date: snapshot.markingDate.toISOString(),
    expiration_date: expiryDate(snapshot).toISOString(),
    batch: snapshot.batch,
    ...(snapshot.screen ? { screen: snapshot.screen } : {}),
  };
}

/** The open box after a recorded pack, and the label data with the stored pack number, box and barcode. */
export function applyRecordAnswer(counters: Counters, data: JsonObject, answer: JsonObject): { counters: Counters; printed: JsonObject } {
  const next = { ...counters };
  if (answer.newBoxCreated === true) next.totalBoxes += 1;
  next.currentBoxId = (answer.boxId as number | string | undefined) ?? null;
  next.currentBoxNumber = answer.boxNumber === undefined || answer.boxNumber === null ? null : String(answer.boxNumber);
  const printed: JsonObject = { ...data, box_number: answer.boxNumber };
  if (typeof answer.packNumber === 'string' && answer.packNumber !== '') printed.pack_number = answer.packNumber;
  if (answer.barcodeValue !== undefined && answer.barcodeValue !== null && answer.barcodeValue !== '') printed.barcode = answer.barcodeValue;
  return { counters: next, printed };
}

/**
 * The print with its outcome, never rejecting: a second try that reached the printer without
 * being confirmed (or that the printer holds) is uncertain, never "not printed".
 */
export function printLabelOutcome(invoke: Invoke, options: JsonObject): Promise<LabelPrintOutcome> {
  return invoke('print-label-outcome', options).then(
    (reply) => {
      const answer = isObject(reply) ? reply : {};
      const outcome = answer.outcome === 'sent' || answer.outcome === 'uncertain' ? answer.outcome : 'failed';
      return {
        outcome,
        ...(typeof answer.reason === 'string' && answer.reason !== '' ? { reason: answer.reason } : {}),
        ...(outcome === 'uncertain' && isHold(answer.held) ? { held: answer.held } : {}),
        ...(answer.refused === true ? { refused: true as const } : {}),
      };
    },
    (error: unknown) => ({ outcome: 'failed' as const, reason: error instanceof Error ? error.message : String(error) }),
  );
}

/**
 * Повтор of a stored pack label (one the page did not draw in this run, or the native station
 * made): its stored job's bytes sent once more as a repeat, with the same outcomes as a print.
 */
export function repeatStoredLabel(invoke: Invoke, jobId: string): Promise<LabelPrintOutcome> {
  return invoke('repeat-stored-label', { jobId }).then(
    () => ({ outcome: 'sent' as const }),
    (error: unknown) => {
      const outcome = deliveryFailureOutcome(error);
      const held = deliveryHeld(error);
      return {
        outcome,
        reason: error instanceof Error ? error.message : String(error),
        ...(outcome === 'uncertain' && held ? { held } : {}),
      };
    },
  );
}

/** What became of Повтор of a pack label, as the station answered it. */
export type PackRepeatOutcome =
  | LabelPrintOutcome
  /** A tap while the same label was on its way or had just gone: no second copy. */
  | { outcome: 'already-sent' }
  /** The station's newest pack label is another pack's (or none, its pack deleted): nothing printed. */
  | { outcome: 'not-newest'; newest: { packId: number | string; packNumber: string } | null }
  /**
   * Its stored bytes suit no printer it may go to now (its printer speaks another language, or
   * the station keeps them no more): nothing printed, and the page draws it anew from `row`, the
   * pack's record, for the pack printer now; as a second copy when a label of it was printed.
   */
  | { outcome: 'redraw'; row: UnlabelledPack; copy: boolean };

/**
 * Повтор of a pack label: the station repeats its own newest pack label, of a live pack, when it
 * is the pack's the page names, and one copy for a double tap, whatever the page's speed.
 */
export function repeatPackLabel(invoke: Invoke, packId: number | string): Promise<PackRepeatOutcome> {
  return invoke('repeat-pack-label', { packId }).then(
    (reply): PackRepeatOutcome => {
      if (reply?.alreadySent === true) return { outcome: 'already-sent' };
      const redraw = reply?.redraw;
      if (isObject(redraw) && typeof redraw.id === 'number') return { outcome: 'redraw', row: redraw as UnlabelledPack, copy: reply?.copy === true };
      if (reply?.repeated !== true) {
        const newest = reply?.newest;
        return { outcome: 'not-newest', newest: newest && newest.packId !== undefined ? { packId: newest.packId, packNumber: String(newest.packNumber ?? '') } : null };
      }
      return { outcome: 'sent' };
    },
    (error: unknown): PackRepeatOutcome => {
      const outcome = deliveryFailureOutcome(error);
      const held = deliveryHeld(error);
      return { outcome, reason: error instanceof Error ? error.message : String(error), ...(outcome === 'uncertain' && held ? { held } : {}) };
    },
  );
}

export async function recordAndPrintPack(
  invoke: Invoke,
  snapshot: StationSnapshot,
  gross: number,
  packPrinter: JsonObject | null,
  recordKeys?: RecordKeys,
  pan?: PanRequest,
  /** The load of the pan's answer the record was decided on: its ticket, when the pan named one. */
  panTicket?: number | null,
): Promise<PackPrintResult> {
  const packDoc = snapshot.labels.packDoc;
  if (!packDoc) throw new Error('pack label document is missing');
  const data = buildLabelData(snapshot, { weight: gross });
  const boxNumber = snapshot.counters.currentBoxNumber ?? String(data.box_number);
  const record = packRecord(snapshot, data, gross, boxNumber);
  if (recordKeys) record.request_key = recordKeys.keyFor(gross);
  if (pan) record.pan = pan;
  // A record that reaches the station after its load left the pan is then not taken for the
  // load lying there now.
  if (pan && typeof panTicket === 'number') record.panTicket = panTicket;
  const reply = await invoke('record-and-print', {
    record,
    labelDoc: packDoc,
    data,
    ...(packPrinter ? { printerConfig: packPrinter } : {}),
  });
  recordKeys?.answered();
  const answer = isObject(reply) ? reply : {};
  const refusal = panRefusalOf(answer);
  if (refusal) throw new PanRefused(refusal);
  const elsewhere = boxElsewhereOf(answer);
  if (elsewhere) throw new BoxElsewhereRefused(elsewhere);
  if (answer.productRefused === true) throw new ProductChanged((answer.chosenProduct as number | string | null | undefined) ?? null);
  // Another live pack has the number: said in the station's words, so the screen knows its counters are stale.
  if (answer.success !== true) throw new Error(isNumberTaken(answer.error) ? String(answer.error) : RECORD_FAILED);
  const applied = applyRecordAnswer(snapshot.counters, data, answer);
  const outcome = (answer.printOutcome as PackPrintOutcome | undefined) ?? (answer.printDispatched === true ? 'sent' : 'failed');
  const refused = answer.printRefused === true;
  let retry: Promise<LabelPrintOutcome> | null = null;
  // A label the system print queue held is held again by a second try, and only told later: the
  // operator hears of it once the queue's hold is over.
  const queueHeld = heldByQueue(typeof answer.printError === 'string' ? answer.printError : undefined);
  if (outcome !== 'sent' && outcome !== 'uncertain' && !refused && !queueHeld && packPrinter) {
    const jobIdempotencyKey = (answer.jobIdempotencyKey as string | undefined) ?? recordPackJobKey(answer.packId);
    retry = printLabelOutcome(invoke, { labelDoc: packDoc, data: applied.printed, printerConfig: packPrinter, ...(jobIdempotencyKey ? { jobIdempotencyKey } : {}) });
  }
  const netWeight = netPackWeight(gross, snapshot);
  return {
    closedBox: closedBoxOf(answer),
    netWeight,
    // The station's number of the pack, never the page's count: a record sent again after a lost
    // answer is answered with the pack its first call recorded.
    packNumber: String(applied.printed.pack_number),
    lastLabel: {
      doc: packDoc,
      data: applied.printed,
      kind: 'pack',
      ...(outcome === 'uncertain' ? { unconfirmed: true } : {}),
      ...(outcome === 'uncertain' && isHold(answer.printHeld) ? { held: answer.printHeld } : {}),
      ...(typeof answer.packId === 'number' || typeof answer.packId === 'string' ? { packId: answer.packId } : {}),
    },
    outcome,
    ...(typeof answer.printError === 'string' && answer.printError !== '' ? { reason: answer.printError } : {}),
    ...(outcome === 'uncertain' && typeof answer.printHeld === 'string' ? { held: answer.printHeld } : {}),
    ...(refused ? { refused: true as const } : {}),
    retry,
  };
}
