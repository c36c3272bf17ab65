// The auto-print badge of a station screen: it says "printed" only for a label the printer took.

import type { LabelOutcome } from './useStation';

export type BadgeTone = 'idle' | 'ok' | 'warn' | 'error';

export function autoPrintBadge(autoPrinted: boolean, outcome: LabelOutcome): { key: string; tone: BadgeTone } {
  if (!autoPrinted || outcome === null) return { key: 'ws.autoPrintActive', tone: 'idle' };
  if (outcome === 'sent') return { key: 'ws.printed', tone: 'ok' };
  if (outcome === 'uncertain') return { key: 'ws.printUncertainBadge', tone: 'warn' };
  return { key: 'ws.printFailedBadge', tone: 'error' };
}
