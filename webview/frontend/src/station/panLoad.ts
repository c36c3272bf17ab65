// What the station's pan says of the load on it, as the page reads it: whether a load lies there,
// whether the pan was seen empty before it, whether it lay there before the start, whether it
// may be recorded by itself, and the pack it has. The pan is the station's, shared by every page
// and the native window and kept across restarts: the page asks it instead of keeping a rule of
// its own.

import { isObject } from '../shared/json';

export interface PanPack {
  packId: number;
  number: string;
}

export interface PanLoad {
  loaded: boolean;
  seenEmpty: boolean;
  beforeStart: boolean;
  mayRecordByItself: boolean;
  pack: PanPack | null;
}

/** How a pack of the load on the pan is asked for: by itself, by a press, or by a press the operator confirmed. */
export type PanRequest = 'automatic' | 'press' | 'confirmed';

/** Why the station recorded no pack of the load it was asked for. */
export type PanRefusalReason = 'has-pack' | 'before-start' | 'not-after-empty' | 'no-load';

export interface PanRefusal {
  reason: PanRefusalReason;
  /** The pack the load has, with "has-pack". */
  pack: PanPack | null;
}

const REASONS: ReadonlySet<string> = new Set(['has-pack', 'before-start', 'not-after-empty', 'no-load']);

function panPack(value: unknown): PanPack | null {
  if (!isObject(value) || typeof value.packId !== 'number') return null;
  return { packId: value.packId, number: value.number === undefined || value.number === null ? '' : String(value.number) };
}

/** The pan's answer or event; anything else is no answer (null). */
export function parsePanLoad(value: unknown): PanLoad | null {
  if (!isObject(value) || typeof value.loaded !== 'boolean') return null;
  return {
    loaded: value.loaded,
    seenEmpty: value.seenEmpty === true,
    beforeStart: value.beforeStart === true,
    mayRecordByItself: value.mayRecordByItself === true,
    pack: panPack(value.pack),
  };
}

/** The pan's refusal in a record answer, or null when the answer is none. */
export function panRefusalOf(answer: unknown): PanRefusal | null {
  if (!isObject(answer) || answer.success === true) return null;
  const pack = panPack(answer.panPack);
  if (typeof answer.panRefused === 'string' && REASONS.has(answer.panRefused)) return { reason: answer.panRefused as PanRefusalReason, pack };
  // A refusal naming only the pack is one of a load that has it.
  return pack ? { reason: 'has-pack', pack } : null;
}

/**
 * Why the load on the pan is not printed by itself, as the page says it: it has its pack, it lay
 * there before the start, or it was put on without the pan being empty between (it has no label
 * yet). Null: no load, or one the automatic print may record.
 */
export function panHoldReason(pan: PanLoad | null): PanRefusal | null {
  if (!pan || !pan.loaded) return null;
  if (pan.pack) return { reason: 'has-pack', pack: pan.pack };
  if (pan.mayRecordByItself) return null;
  if (pan.beforeStart) return { reason: 'before-start', pack: null };
  return { reason: 'not-after-empty', pack: null };
}

/** The text key of a reason the pan holds a load, with its values. */
export function panHoldText(refusal: PanRefusal): { key: string; values?: Record<string, string> } | null {
  if (refusal.reason === 'has-pack') return { key: 'ws.pan.hasPack', values: { num: refusal.pack?.number ?? '' } };
  if (refusal.reason === 'before-start') return { key: 'ws.pan.beforeStart' };
  if (refusal.reason === 'not-after-empty') return { key: 'ws.pan.notAfterEmpty' };
  return null;
}

/** Whether the load on the pan is that of pack `packId`: a label outcome shown beside it is its own. */
export function panHoldsPack(pan: PanLoad | null, packId: number | string | undefined): boolean {
  return Boolean(pan?.loaded && pan.pack && packId !== undefined && String(pan.pack.packId) === String(packId));
}

/**
 * Whether the line of the last printed label stands beside the load: not beside a load without a
 * pack of its own, nor beside one whose pack is another than the last printed pack (it would
 * read as this item's label).
 */
export function lastPrintedShown(pan: PanLoad | null, last: { kind: 'pack' | 'box'; packId?: number | string } | null): boolean {
  if (!last) return false;
  if (!pan || !pan.loaded) return true;
  if (!pan.pack) return false;
  return last.kind === 'box' || panHoldsPack(pan, last.packId);
}

/**
 * A record the station refused because another live pack has its number (another page recorded
 * one meanwhile): the counters are stale, and the load is still without its pack.
 */
export function isNumberTaken(error: unknown): boolean {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return /номер\S*\s.*уже (занят|записан)|already (taken|in use|recorded)/i.test(text);
}

/** What the automatic print sees when a reading, the pan or the screen changes. */
export interface AutomaticPrintState {
  /** The screen may print by itself now: shown, past its start, set to, with a product and its labels. */
  screenAllows: boolean;
  /** Any dialog stands open over the page: the operator is answering it. */
  dialogOpen: boolean;
  /**
   * Any dialog stands open now, asked when the check runs: one opened in the commit of the render
   * the check belongs to (the alert telling of the print that just ended) is open already,
   * though the render read none.
   */
  dialogOpenNow: boolean;
  /** A print of this screen runs now. */
  printing: boolean;
  /**
   * A print of this screen ran when the render this check belongs to was made: its effect may
   * run only after that print's answer came, and what the render holds (the counters, the pan)
   * is from before the print's end. A pack recorded from it would take the number the print's
   * pack has.
   */
  printingWhenRendered: boolean;
  /** The shown reading is the scale's, settled, of a load. */
  settled: boolean;
  pan: PanLoad | null;
  /** The pan's answer this screen tried already (by itself or by a press). */
  tried: PanLoad | null;
}

/**
 * Whether the automatic print records the load now: a settled load the pan lets be recorded by
 * itself, with no dialog open and no print running, tried once per answer of the pan (a refusal
 * or a failure is not tried again until the pan says something new).
 */
export function automaticPrintDue(state: AutomaticPrintState): boolean {
  if (!state.screenAllows || state.dialogOpen || state.dialogOpenNow || state.printing || state.printingWhenRendered || !state.settled) return false;
  if (!state.pan || !state.pan.loaded || !state.pan.mayRecordByItself) return false;
  return state.pan !== state.tried;
}
