// What the station's pan says of the load on it, as the page reads it: whether a load lies there,
// whether the pan was seen empty before it, whether it lay there before the start, whether it
// may be recorded by itself, and the pack it has. The pan is the station's, shared by every page
// and the native window and kept across restarts: the page asks it instead of keeping a rule of
// its own.

import { isObject } from '../shared/json';

export interface PanPack {
  packId: number;
  number: string;
  /** The gross the pack was recorded at, kg; null while the station does not say it. */
  grossKg: number | null;
}

/** Where a load was found that may not print by itself though it has no pack: at the start, or when the scale came back. */
export type PanFoundAt = 'start' | 'scale-return';

/** Whether the reading now is, by the scale's own division, probably the item of the load's pack or another one. */
export type PanLikely = 'same' | 'other';

/** A load that settled where the automatic print would have labelled it and left the pan with no pack: told until closed. */
export interface PanLift {
  id: number;
  /** Its settled gross, kg. */
  kg: number;
}

/**
 * Where the automatic print of the screen shown labels a settled load by itself, as the station
 * keeps it while the page is away: a reading over `overKg` (tare alone is no pack), within the
 * screen's window of gross weights where it has one.
 */
export interface PanReach {
  overKg: number;
  minKg: number | null;
  maxKg: number | null;
  /**
   * A screen that weighs its product: the product's tare and least net weight (0 where none is
   * set), by which the station tells an item from a pan that crept up by itself; null on a
   * screen that keeps its own window (a fixed weight's tolerance).
   */
  tareKg: number;
  leastNetKg: number | null;
}

export interface PanLoad {
  loaded: boolean;
  seenEmpty: boolean;
  beforeStart: boolean;
  mayRecordByItself: boolean;
  /** Names the load this answer is of; null where the station did not say. */
  ticket: number | null;
  pack: PanPack | null;
  foundAt: PanFoundAt | null;
  /** The pan's last reading, gross kg; null before any reading or while the scale is gone. */
  nowKg: number | null;
  likely: PanLikely | null;
  /**
   * What lies there is no item by the working screen's product: its net is under the least an
   * item weighs (`itemFloorKg`), or it crept up by itself with no item laid on.
   */
  noItem: boolean;
  itemFloorKg: number | null;
}

/** How a pack of the load on the pan is asked for: by itself, by a press, or by a press the operator confirmed. */
export type PanRequest = 'automatic' | 'press' | 'confirmed';

/**
 * Why the station recorded no pack of the load it was asked for; "load-gone": the load the page
 * decided on had left the pan (another item lies there, or none), "no-item": what lies there is
 * no item (under the least an item weighs, or crept up by itself).
 */
export type PanRefusalReason = 'has-pack' | 'before-start' | 'not-after-empty' | 'no-load' | 'load-gone' | 'no-item';

export interface PanRefusal {
  reason: PanRefusalReason;
  /** The pack the load has, with "has-pack". */
  pack: PanPack | null;
  /** The reading when the station refused, gross kg, with "has-pack" (null when it does not say). */
  nowKg?: number | null;
  likely?: PanLikely | null;
  /** Where the load was found, with "before-start". */
  foundAt?: PanFoundAt | null;
  /** With "no-item": the net asked for and the least an item weighs, kg. */
  netKg?: number | null;
  floorKg?: number | null;
}

const REASONS: ReadonlySet<string> = new Set(['has-pack', 'before-start', 'not-after-empty', 'no-load', 'load-gone', 'no-item']);

// Either side of the pan may land first: a key the station does not send yet reads as null.
const kgOf = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const foundAtOf = (value: unknown): PanFoundAt | null => (value === 'start' || value === 'scale-return' ? value : null);
const likelyOf = (value: unknown): PanLikely | null => (value === 'same' || value === 'other' ? value : null);

function panPack(value: unknown): PanPack | null {
  if (!isObject(value) || typeof value.packId !== 'number') return null;
  return { packId: value.packId, number: value.number === undefined || value.number === null ? '' : String(value.number), grossKg: kgOf(value.grossKg) };
}

/** The pan's answer or event; anything else is no answer (null). */
export function parsePanLoad(value: unknown): PanLoad | null {
  if (!isObject(value) || typeof value.loaded !== 'boolean') return null;
  return {
    loaded: value.loaded,
    seenEmpty: value.seenEmpty === true,
    beforeStart: value.beforeStart === true,
    mayRecordByItself: value.mayRecordByItself === true,
    ticket: typeof value.ticket === 'number' && Number.isInteger(value.ticket) && value.ticket >= 0 ? value.ticket : null,
    pack: panPack(value.pack),
    foundAt: foundAtOf(value.foundAt),
    nowKg: kgOf(value.nowKg),
    likely: likelyOf(value.likely),
    noItem: value.noItem === true,
    itemFloorKg: kgOf(value.itemFloorKg),
  };
}

/** The items the pan saw leave unlabelled, in its answer or event (none where it does not say). */
export function panLiftsOf(value: unknown): PanLift[] {
  if (!isObject(value) || !Array.isArray(value.liftedUnlabelled)) return [];
  return value.liftedUnlabelled.flatMap((lift: unknown) => {
    if (!isObject(lift) || typeof lift.id !== 'number') return [];
    const kg = kgOf(lift.kg);
    return kg === null ? [] : [{ id: lift.id, kg }];
  });
}

/** The pan's refusal in a record answer, or null when the answer is none. */
export function panRefusalOf(answer: unknown): PanRefusal | null {
  if (!isObject(answer) || answer.success === true) return null;
  const pack = panPack(answer.panPack) ?? panPack(answer.pack);
  const known = { nowKg: kgOf(answer.nowKg), likely: likelyOf(answer.likely), foundAt: foundAtOf(answer.foundAt) };
  if (answer.panRefused === 'no-item') return { reason: 'no-item', pack, ...known, netKg: kgOf(answer.netKg), floorKg: kgOf(answer.floorKg) };
  if (typeof answer.panRefused === 'string' && REASONS.has(answer.panRefused)) return { reason: answer.panRefused as PanRefusalReason, pack, ...known };
  // A refusal naming only the pack is one of a load that has it.
  return pack ? { reason: 'has-pack', pack, ...known } : null;
}

/** Whether the load on the pan is that of pack `packId`: a label outcome shown beside it is its own. */
export function panHoldsPack(pan: PanLoad | null, packId: number | string | undefined): boolean {
  return Boolean(pan?.loaded && pan.pack && packId !== undefined && String(pan.pack.packId) === String(packId));
}

/**
 * Whether the line of the last printed label stands beside the load: not beside a load without a
 * pack of its own, nor beside one whose pack is another than the last printed pack, nor beside
 * one the station cannot tell to be the labelled item (it would read as this item's label).
 */
export function lastPrintedShown(pan: PanLoad | null, last: { kind: 'pack' | 'box'; packId?: number | string } | null): boolean {
  if (!last) return false;
  if (!pan || !pan.loaded) return true;
  if (!pan.pack) return false;
  if (last.kind === 'box') return true;
  return panHoldsPack(pan, last.packId) && panKnows(pan) === 'labelled';
}

/**
 * A record the station refused because another live pack has its number (another page recorded
 * one meanwhile): the counters are stale, and the load is still without its pack.
 */
export function isNumberTaken(error: unknown): boolean {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return /номер\S*\s.*уже (занят|записан)|already (taken|in use|recorded)/i.test(text);
}

type Texts = (key: string, values?: Record<string, string | number>) => string;

/** A weight in kg with three decimals, written as the page's language writes a decimal. */
export function shownKg(kg: number, t: Texts): string {
  return kg.toFixed(3).replace('.', t('ws.pan.decimal'));
}

/** What the station knows of a load that has its pack: probably the item recorded, perhaps it or not, or more than it. */
export type PanKnows = 'labelled' | 'unsure' | 'more';

/**
 * A load found after a gap (the start, the scale's return) was not watched since its pack, and
 * one a hand was at may be another item of the same weight: the station says only what it knows.
 */
export function panKnows(pan: { likely: PanLikely | null; foundAt?: PanFoundAt | null; beforeStart?: boolean }): PanKnows {
  if (pan.foundAt || pan.beforeStart || pan.likely === null) return 'unsure';
  return pan.likely === 'same' ? 'labelled' : 'more';
}

/**
 * The question before another pack of a load that has had one: the pack, the gross it was
 * recorded at and the reading now, where the station says them, where the load was found after a
 * gap, and which item it probably is.
 */
export function panQuestionText(pack: PanPack, nowKg: number | null, t: Texts, known: { likely?: PanLikely | null; foundAt?: PanFoundAt | null } = {}): string {
  const found = known.foundAt ?? null;
  const weights = pack.grossKg !== null && nowKg !== null;
  const key = found === 'start' ? 'ws.pan.askStart' : found === 'scale-return' ? 'ws.pan.askScaleReturn' : 'ws.pan.ask';
  const asked = weights ? t(key, { num: pack.number, was: shownKg(pack.grossKg!, t), now: shownKg(nowKg!, t) }) : t(found ? `${key}Plain` : 'ws.pan.askPlain', { num: pack.number });
  const knows = panKnows({ likely: known.likely ?? null, foundAt: found });
  const likely = knows === 'labelled' ? t('ws.pan.likelySame') : knows === 'more' ? t('ws.pan.likelyOther') : t('ws.pan.likelyUnknown', { num: pack.number });
  return `${asked}\n${likely}`;
}
