// The auto-print badge of a station screen: it says "printed" only for a label the printer took,
// and only beside the load that label is of, as far as the station knows (not beside an item a
// hand may have swapped in); otherwise what the automatic print waits for.

import { type BadgeTone, type LoadReason, reasonBadge } from './loadReason';
import type { LabelOutcome } from './useStation';

export type { BadgeTone } from './loadReason';

/** `ownLabel`: the load on the pan is the pack whose label has `outcome`. */
export function autoPrintBadge(ownLabel: boolean, outcome: LabelOutcome, reason: LoadReason | null = null): { key: string; tone: BadgeTone } {
  // The pan keeps its load's pack while the scale is away, but nothing on it is weighed then:
  // the badge says the scale is gone, not what its label did.
  if (reason?.kind === 'no-scale') return reasonBadge(reason);
  if (reason?.kind === 'has-pack' && reason.knows !== 'labelled') return reasonBadge(reason);
  if (!ownLabel || outcome === null) return reason ? reasonBadge(reason) : { key: 'ws.autoPrintActive', tone: 'idle' };
  if (outcome === 'sent') return { key: 'ws.printed', tone: 'ok' };
  if (outcome === 'uncertain') return { key: 'ws.printUncertainBadge', tone: 'warn' };
  return { key: 'ws.printFailedBadge', tone: 'error' };
}
