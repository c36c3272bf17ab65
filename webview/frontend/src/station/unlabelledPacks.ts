// Packs recorded without a label job: when the station went down between recording a pack and
// queueing its label, the pack is in the database but its label may never have been printed.
// A pack whose label job failed (nothing of it left the station), or whose label could not be
// handed to the print queue, is listed with that cause, at once and after a restart, and one
// whose template was refused with the refusal. The station lists them (newest first); the
// operator prints each one under
// the pack's own duplicate guard, so a label that did get queued is not printed twice, or
// removes it from the list. Nothing is printed without the operator.

import { isObject } from '../shared/json';
import { recordPackJobKey } from '../print/orchestration/recordAndPrint';
import { buildLabelData } from './labelData';
import { isTemplateCause, refusalKind } from './labelReason';
import type { Invoke, JsonObject, StationSnapshot } from './stationTypes';
import { kg3 } from './weights';

export interface UnlabelledPack extends JsonObject {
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
  /**
   * Why its label did not go out, as the page stored it: a refused template, or the cause of a
   * label that never reached the print queue; null when the page stored nothing.
   */
  label_refusal?: string | null;
  /** The last error of its label job that failed, not one byte sent; null without one. */
  label_failure?: string | null;
  /**
   * Why a pack of this run never got its label job: its page was closed or reloaded before the
   * label was sent ('page-closed'), or the page that recorded it did not send it ('overdue').
   */
  label_unsent?: 'page-closed' | 'overdue' | null;
}

/** The text key of the reason a pack of this run never got its label job, or null. */
export function unsentReasonKey(pack: UnlabelledPack): string | null {
  if (pack.label_unsent === 'page-closed') return 'ws.unlabelled.pageClosedReason';
  if (pack.label_unsent === 'overdue') return 'ws.unlabelled.overdueReason';
  return null;
}

/**
 * Why a listed pack has no label: its template, a value its label carries (a barcode's), a label
 * that was not sent (its page went away before sending it, too), or a station that stopped.
 */
export type UnlabelledKind = 'template' | 'content' | 'not-sent' | 'stopped';

/**
 * The pack's reason and its kind: `known` (what its last print from the list answered) first,
 * then a refused template, the failed job's own cause, the cause the page stored; none at all
 * is a station that stopped before the label was queued.
 */
export function unlabelledReason(pack: UnlabelledPack, known?: string): { kind: UnlabelledKind; stored: string | null } {
  const refusal = pack.label_refusal ?? null;
  const stored = known ?? (refusal !== null && isTemplateCause(refusal) ? refusal : (pack.label_failure ?? refusal));
  if (stored === null) return { kind: unsentReasonKey(pack) !== null ? 'not-sent' : 'stopped', stored: null };
  return { kind: refusalKind(stored) ?? 'not-sent', stored };
}

/**
 * The list's heading text: the one of its packs' kind when all share it, the refused one when all
 * were refused (by template or value), else the general one.
 */
export function unlabelledHeadingKey(kinds: UnlabelledKind[]): string {
  if (kinds.length > 0 && kinds.every((kind) => kind === 'content')) return 'ws.unlabelled.contentRefusedText';
  if (kinds.length > 0 && kinds.every((kind) => kind === 'template' || kind === 'content')) return 'ws.unlabelled.refusedText';
  if (kinds.every((kind) => kind === 'stopped')) return 'ws.unlabelled.text';
  return 'ws.unlabelled.notSentText';
}

/**
 * Stores why the pack's label was refused or not sent, so the pack is listed with that reason
 * from now on, after a restart too; false when it could not be stored (the console says why).
 */
export async function notePackLabelRefusal(invoke: Invoke, packId: unknown, reason: string): Promise<boolean> {
  if (typeof packId !== 'number' || !Number.isInteger(packId) || packId <= 0) return false;
  try {
    await invoke('note-pack-label-refusal', { packId, reason });
    return true;
  } catch (error) {
    console.error('[station] storing the label refusal failed:', error);
    return false;
  }
}

export async function loadUnlabelledPacks(invoke: Invoke): Promise<UnlabelledPack[]> {
  const reply = await invoke('get-unlabelled-packs');
  return Array.isArray(reply) ? (reply.filter((row) => isObject(row) && typeof row.id === 'number') as UnlabelledPack[]) : [];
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
    jobIdempotencyKey: recordPackJobKey(pack.id),
  };
}
