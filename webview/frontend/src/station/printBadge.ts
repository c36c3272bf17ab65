// The auto-print badge of a station screen: it says "printed" only for a label the printer took,
// and only beside the load that label is of.

import type { LabelOutcome } from './useStation';

export type BadgeTone = 'idle' | 'ok' | 'warn' | 'error';

/** `ownLabel`: the load on the pan is the pack whose label has `outcome`. */
export function autoPrintBadge(ownLabel: boolean, outcome: LabelOutcome): { key: string; tone: BadgeTone } {
  if (!ownLabel || outcome === null) return { key: 'ws.autoPrintActive', tone: 'idle' };
  if (outcome === 'sent') return { key: 'ws.printed', tone: 'ok' };
  if (outcome === 'uncertain') return { key: 'ws.printUncertainBadge', tone: 'warn' };
  return { key: 'ws.printFailedBadge', tone: 'error' };
}
