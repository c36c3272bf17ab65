// How the operator's texts name a label and a printer that holds one: "Этикетка упаковки №12 ·
// Филе", "Принтер на паузе". A text about a label names it, so an alert read later (or by the
// next operator) still says which label it was.

import type { LastLabel } from './stationTypes';

type Translate = (key: string, values?: Record<string, string | number>) => string;

export const HOLDS: readonly string[] = ['paused', 'paper_out', 'head_open', 'ribbon_out', 'paper_jam', 'error', 'buffer_full'];

/** Whether `held` is a reason a printer holds a label. */
export function isHold(held: unknown): held is string {
  return typeof held === 'string' && HOLDS.includes(held);
}

/** The label's kind: a pack label names its pack; a label of no pack is a box label. */
export function labelKind(label: Pick<LastLabel, 'kind' | 'packId'>): 'pack' | 'box' {
  return label.kind ?? (label.packId !== undefined ? 'pack' : 'box');
}

/** "Этикетка упаковки №12 · Филе" in the page's language. */
export function labelName(label: Pick<LastLabel, 'kind' | 'packId' | 'data'>, t: Translate): string {
  const kind = labelKind(label);
  const number = label.data[kind === 'pack' ? 'pack_number' : 'box_number'];
  const product = label.data.name;
  return t(`ws.labelName.${kind}`, {
    num: number === undefined || number === null || number === '' ? '—' : String(number),
    product: typeof product === 'string' && product !== '' ? product : '—',
  });
}

// The print store keeps the printer's own answer behind a label it holds as the job's last error:
// a printer that read the label and is stopped answers "the printer is paused: the label will
// print when it is ready" (out of paper, open, …). Such a label lies in the printer and comes out
// once it is ready again: it is held, not "may be on paper".
const HELD_ANSWERS: ReadonlyArray<[string, string]> = [
  ['paused', 'paused'],
  ['out of paper', 'paper_out'],
  ['open', 'head_open'],
  ['out of ribbon', 'ribbon_out'],
  ['jammed', 'paper_jam'],
  ['in an error state', 'error'],
  ['busy with a full buffer', 'buffer_full'],
];

/** Why the printer holds the label whose job stored `lastError` ('paused', 'paper_out', …), or null. */
export function heldInStoredError(lastError: unknown): string | null {
  if (typeof lastError !== 'string') return null;
  const answer = /^the printer is (.+): the label will print when it is ready$/.exec(lastError.trim());
  if (!answer) return null;
  return HELD_ANSWERS.find(([text]) => text === answer[1])?.[1] ?? null;
}

/** "Принтер на паузе": why the printer holds a label, in the page's language. */
export function holdText(held: string, t: Translate): string {
  return t(`ws.hold.${held}`);
}
