// Recording a pack and printing its label in one call. The print carries the duplicate guard
// "record-pack:<pack>", so a second print of the same pack is the same job of the delivery queue.

import { isObject, type JsonObject } from '../../shared/json';
import { callWithPayload, type CommandCall, type LabelPrintResult, type PrintOutcome } from './commandCall';

export type LabelPrint = (options: JsonObject) => Promise<LabelPrintResult>;

export interface RecordAndPrintResult extends JsonObject {
  printDispatched: boolean;
  /** 'not-sent' when nothing was printed (record refused, no label or no printer). */
  printOutcome: PrintOutcome | 'not-sent';
  /** The duplicate guard the print carried; a later attempt for this pack must reuse it. */
  jobIdempotencyKey?: string;
  /** Why the label was not sent (the back end's or the print road's text). */
  printError?: string;
  /** The printer has the label and holds it until it is ready (paused, out of paper, open). */
  printHeld?: string;
  /** The label was refused before the printer: its template cannot be drawn (see printError). */
  printRefused?: true;
}

const RECORD_PACK_PREFIX = 'record-pack:';

export function recordPackJobKey(base: unknown): string | undefined {
  if (base === undefined || base === null) return undefined;
  const text = String(base).trim();
  return text === '' ? undefined : RECORD_PACK_PREFIX + text;
}

function idempotencyBase(options: JsonObject, answer: JsonObject, record: JsonObject): unknown {
  return [options.jobIdempotencyKey, answer.packId, answer.id, record.id, answer.barcodeValue].find(
    (value) => value !== undefined && value !== null,
  );
}

export async function recordAndPrint(call: CommandCall, print: LabelPrint, options: unknown): Promise<RecordAndPrintResult> {
  if (!isObject(options)) throw new Error('record-and-print options must be an object');
  const record = options.record;
  if (!isObject(record)) throw new Error('record must be an object');
  const reply = await callWithPayload(call, 'desktop_record_pack', record);
  const answer: JsonObject = isObject(reply) ? reply : {};
  const notSent = { ...answer, printDispatched: false, printOutcome: 'not-sent' as const };
  if (answer.success !== true) return notSent;
  const { labelDoc, printerConfig } = options;
  if (!isObject(labelDoc) || !isObject(printerConfig)) return notSent;

  // The label carries what the station stored: the number of the pack it recorded (for a record
  // sent again, the first record's), its box and its barcode, never the page's own count.
  const data: JsonObject = { ...(isObject(options.data) ? options.data : {}), box_number: answer.boxNumber };
  if (typeof answer.packNumber === 'string' && answer.packNumber !== '') data.pack_number = answer.packNumber;
  if (answer.barcodeValue !== undefined && answer.barcodeValue !== null && answer.barcodeValue !== '') {
    data.barcode = answer.barcodeValue;
  }
  const jobIdempotencyKey = recordPackJobKey(idempotencyBase(options, answer, record));
  const { outcome, reason, held, refused } = await print({ labelDoc, data, printerConfig, ...(jobIdempotencyKey ? { jobIdempotencyKey } : {}) });
  return {
    ...answer,
    printDispatched: outcome === 'sent',
    printOutcome: outcome,
    ...(jobIdempotencyKey ? { jobIdempotencyKey } : {}),
    ...(outcome !== 'sent' && reason ? { printError: reason } : {}),
    ...(outcome !== 'sent' && held ? { printHeld: held } : {}),
    ...(outcome !== 'sent' && refused ? { printRefused: true as const } : {}),
  };
}
