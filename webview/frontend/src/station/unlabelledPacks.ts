// The labels the station owes: each pack it recorded and each box it closed with a box label
// owes its label from that commit until a printer accepted it, the operator declined it or the
// item was deleted. The station lists those not on their way, newest first, each with its
// reason: a label not sent (the page that recorded it was taken over, reloaded, closed or lost
// its answer), one whose job failed (not one byte sent) or may be on paper, one whose template
// was refused, one a stopped station left. The working page prints by itself those of this run
// that have no job and are not its own print still on its way, as its own road would have
// printed them (the right printer, the item's stored values), and lists the rest; the operator
// prints each one from the list under its own key, so a label that did go out is not printed
// twice, or declines it.

import { isObject } from '../shared/json';
import { recordPackJobKey } from '../print/orchestration/recordAndPrint';
import { boxLabelKey } from './boxClose';
import { boxLabelData, buildLabelData } from './labelData';
import type { OwnPrints } from './ownPrints';
import { isTemplateCause, refusalKind } from './labelReason';
import type { Invoke, JsonObject, StationSnapshot } from './stationTypes';
import { kg3 } from './weights';

export interface UnlabelledPack extends JsonObject {
  /** A pack's label, or a box's ("Короб №011 закрыт без этикетки"); a row without a kind is a pack's. */
  kind?: 'pack' | 'box';
  /** The pack's id, or the box's. */
  id: number;
  number: string;
  nomenclature_id: number;
  product_name: string | null;
  weight_netto: number;
  weight_brutto: number;
  barcode_value: string | null;
  box_number: string | null;
  created_at: string | null;
  production_date: string | null;
  expiration_date: string | null;
  batch: string | null;
  /** A box's live packs and its product's close-box counter. */
  packs?: number;
  limit?: number;
  /**
   * Why its label did not go out, as the page stored it: a refused template, or the cause of a
   * label that never reached the print queue; null when the page stored nothing.
   */
  label_refusal?: string | null;
  /** The last error of its label job that failed, not one byte sent; null without one. */
  label_failure?: string | null;
  /** Its newest label job may have reached the printer: that job's last error; null otherwise. */
  label_uncertain?: string | null;
  /** The newest label job, for a copy of a label that may be on paper. */
  label_job?: string | null;
  /** Owed in this run with no job yet: the page that recorded it did not send it. */
  label_unsent?: 'not-sent' | null;
  /** The label's own key ("record-pack:<id>", "record-box:<id>"), which every print of it carries. */
  label_key?: string;
  /** The key of the record that made it owed: the page that sent it knows its own print by it. */
  request_key?: string | null;
  /** Owed in this run of the station (one a stopped station left is only listed). */
  this_run?: boolean;
  /** What the ledger knows of it: never sent, refused, not printed, or it may be on paper. */
  label_standing?: 'not_sent' | 'refused' | 'not_printed' | 'may_be_on_paper';
  /** The state of its newest label job ('failed', 'cancelled', 'uncertain', …), or null without one. */
  label_job_state?: string | null;
}

export const isBoxRow = (row: UnlabelledPack) => row.kind === 'box';

/** The text key of the reason a label of this run never got its job, or null. */
export function unsentReasonKey(pack: UnlabelledPack): string | null {
  if (pack.label_unsent !== 'not-sent') return null;
  return isBoxRow(pack) ? 'ws.unlabelled.boxNotSentReason' : 'ws.unlabelled.notSentReason';
}

/**
 * Whether the working page prints the owed label by itself: owed in this run with no job and no
 * stored reason, and not its own print still on its way.
 */
export function printsByItself(row: UnlabelledPack, own: OwnPrints): boolean {
  return row.this_run === true && row.label_unsent === 'not-sent' && !own.owns(row);
}

/**
 * Why a listed label is owed: its template, a value it carries (a barcode's), a label that was
 * not sent (its page went away before sending it, or its job failed), one that may be on paper,
 * or a station that stopped.
 */
export type UnlabelledKind = 'template' | 'content' | 'not-sent' | 'uncertain' | 'stopped';

/**
 * The label's reason and its kind: `known` (what its last print from the list answered) first,
 * then its newest job that may be on paper (it went out after any cause stored before it), a
 * refused template, the failed job's own cause, the cause the page stored; none at all is a
 * station that stopped before the label was queued.
 */
export function unlabelledReason(pack: UnlabelledPack, known?: string): { kind: UnlabelledKind; stored: string | null } {
  const onPaper = pack.label_standing === 'may_be_on_paper' || typeof pack.label_uncertain === 'string';
  if (known === undefined && onPaper) return { kind: 'uncertain', stored: null };
  const refusal = pack.label_refusal ?? null;
  const stored = known ?? (refusal !== null && isTemplateCause(refusal) ? refusal : (pack.label_failure ?? refusal));
  if (stored === null && onPaper) return { kind: 'uncertain', stored: null };
  if (stored === null) return { kind: unsentReasonKey(pack) !== null ? 'not-sent' : 'stopped', stored: null };
  return { kind: refusalKind(stored) ?? 'not-sent', stored };
}

/**
 * The list's heading text: the one of its packs' kind when all share it, the refused one when all
 * were refused (by template or value), one that names boxes and labels that may be on paper
 * when the list holds any, else the general one.
 */
export function unlabelledHeadingKey(kinds: UnlabelledKind[], boxes = false): string {
  if (kinds.length > 0 && kinds.every((kind) => kind === 'content')) return 'ws.unlabelled.contentRefusedText';
  if (kinds.length > 0 && kinds.every((kind) => kind === 'template' || kind === 'content')) return 'ws.unlabelled.refusedText';
  if (boxes || kinds.includes('uncertain')) return 'ws.unlabelled.owedText';
  if (kinds.every((kind) => kind === 'stopped')) return 'ws.unlabelled.text';
  return 'ws.unlabelled.notSentText';
}

/**
 * Stores why the pack's label was refused or not sent, so the pack is listed with that reason
 * from now on, after a restart too; false when it could not be stored (the console says why).
 */
export async function notePackLabelRefusal(invoke: Invoke, packId: unknown, reason: string, kind: 'pack' | 'box' = 'pack'): Promise<boolean> {
  if (typeof packId !== 'number' || !Number.isInteger(packId) || packId <= 0) return false;
  try {
    await invoke('note-pack-label-refusal', kind === 'box' ? { boxId: packId, reason } : { packId, reason });
    return true;
  } catch (error) {
    console.error('[station] storing the label refusal failed:', error);
    return false;
  }
}

/** How many of the newest owed labels the list reads at once, and how many more at each ask. */
export const OWED_PAGE = 200;

/** The newest owed labels, at most `limit`, and how many the station owes in all. */
export interface OwedPage {
  rows: UnlabelledPack[];
  total: number;
}

export async function loadUnlabelledPacks(invoke: Invoke, limit: number = OWED_PAGE): Promise<OwedPage> {
  const reply = await invoke('get-unlabelled-packs', { limit });
  const labels = isObject(reply) && Array.isArray(reply.labels) ? reply.labels : [];
  const rows = labels.filter((row) => isObject(row) && typeof row.id === 'number') as UnlabelledPack[];
  const total = isObject(reply) && typeof reply.total === 'number' && reply.total >= rows.length ? reply.total : rows.length;
  return { rows, total };
}

function dotted(iso: string | null): string | null {
  if (!iso) return null;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return null;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
}

/** The label data of a recorded pack: the product's data, with what the pack itself stored. */
export function unlabelledPackData(snapshot: StationSnapshot, pack: UnlabelledPack): JsonObject {
  const data = buildLabelData(snapshot, { weight: pack.weight_brutto });
  const produced = dotted(pack.production_date);
  const expires = dotted(pack.expiration_date);
  return {
    ...data,
    weight: kg3(pack.weight_netto),
    weight_netto_pack: kg3(pack.weight_netto),
    weight_brutto_pack: kg3(pack.weight_brutto),
    _raw_weight_netto_pack: pack.weight_netto,
    _raw_weight_brutto_pack: pack.weight_brutto,
    pack_number: pack.number,
    ...(pack.box_number !== null ? { box_number: pack.box_number } : {}),
    ...(pack.batch ? { batch_number: pack.batch } : {}),
    ...(produced ? { date: produced, production_date: produced } : {}),
    ...(expires ? { date_exp: expires, exp_date_full: expires } : {}),
    ...(pack.barcode_value ? { barcode: pack.barcode_value } : {}),
  };
}

/** The print request of a pack's label under its duplicate guard "record-pack:<id>". */
export function unlabelledPackPrint(snapshot: StationSnapshot, pack: UnlabelledPack, printerConfig: JsonObject): JsonObject {
  return {
    labelDoc: snapshot.labels.packDoc,
    data: unlabelledPackData(snapshot, pack),
    printerConfig,
    jobIdempotencyKey: pack.label_key ?? recordPackJobKey(pack.id),
  };
}

/** The label data of a closed box: what the station closed it with, and its packs' dates and batch. */
export function unlabelledBoxData(snapshot: StationSnapshot, box: UnlabelledPack): JsonObject {
  const produced = dotted(box.production_date);
  const expires = dotted(box.expiration_date);
  const limit = Number(box.limit ?? 0) > 0 ? Number(box.limit) : Number(snapshot.product.close_box_counter ?? 0) || 0;
  return {
    ...boxLabelData(snapshot, { boxNet: box.weight_netto, count: Number(box.packs ?? 0), boxNumber: box.number, limit, ...(box.batch ? { batch: box.batch } : {}) }),
    ...(box.batch ? { batch_number: box.batch } : {}),
    ...(produced ? { date: produced, production_date: produced } : {}),
    ...(expires ? { date_exp: expires, exp_date_full: expires } : {}),
  };
}

/** The printers of the station's roles, as its screens have them. */
export interface OwedPrinters {
  packPrinter: JsonObject | null;
  boxPrinter: JsonObject | null;
}

/**
 * The print request of an owed label as the automatic road would have made it: a pack's label at
 * the pack printer, a box's at the box printer, with the item's stored values, under the label's
 * own key. Null when the product has no such label document or the role no printer.
 */
export function owedLabelPrint(snapshot: StationSnapshot, row: UnlabelledPack, printers: OwedPrinters): JsonObject | null {
  if (!isBoxRow(row)) return snapshot.labels.packDoc && printers.packPrinter ? unlabelledPackPrint(snapshot, row, printers.packPrinter) : null;
  if (!snapshot.labels.boxDoc || !printers.boxPrinter) return null;
  return { labelDoc: snapshot.labels.boxDoc, data: unlabelledBoxData(snapshot, row), printerConfig: printers.boxPrinter, jobIdempotencyKey: row.label_key ?? boxLabelKey(row.id) };
}

/** When the item's label was drawn: its packs were weighed on the stored production date. */
export function storedMarkingDate(row: UnlabelledPack): Date | null {
  if (!row.production_date) return null;
  const date = new Date(row.production_date);
  return Number.isNaN(date.getTime()) ? null : date;
}
