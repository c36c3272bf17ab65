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

/** "Принтер на паузе": why the printer holds a label, in the page's language. */
export function holdText(held: string, t: Translate): string {
  return t(`ws.hold.${held}`);
}
