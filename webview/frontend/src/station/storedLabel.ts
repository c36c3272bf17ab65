// The station's last pack label as the print store keeps it, whichever front end made it on
// this data folder: after a reload (or after the native station printed) the page names that
// label and Повтор repeats that label's stored job, never a label only the page remembers.

import { isHold } from './labelName';
import type { LastPrinted } from './usePrintOutcome';
import type { Invoke, LastLabel } from './stationTypes';

function clock(ms: number): string {
  const at = new Date(ms);
  return `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')}`;
}

/** The label and the line naming it from the back end's answer, or null when there is none. */
export function storedLastLabel(answer: unknown): { label: LastLabel; printed: LastPrinted } | null {
  if (!answer || typeof answer !== 'object') return null;
  const a = answer as Record<string, unknown>;
  if (typeof a.jobId !== 'string' || a.jobId === '' || typeof a.packNumber !== 'string') return null;
  if (typeof a.packId !== 'number' && typeof a.packId !== 'string') return null;
  const label: LastLabel = {
    doc: {},
    data: { pack_number: a.packNumber },
    kind: 'pack',
    packId: a.packId,
    storedJobId: a.jobId,
    // A label that may be on paper, or that its printer holds, is asked about before a repeat.
    ...(a.uncertain === true ? { unconfirmed: true } : {}),
    ...(a.uncertain === true && isHold(a.held) ? { held: a.held } : {}),
    ...(a.printedLater === true ? { printedLater: true } : {}),
  };
  const time = typeof a.createdAtMs === 'number' ? clock(a.createdAtMs) : '';
  return { label, printed: { pack: a.packNumber, kind: 'pack', time, packId: a.packId } };
}

/** Reads the station's last pack label; a store that cannot be read leaves none. */
export async function loadStoredLastLabel(invoke: Invoke): Promise<ReturnType<typeof storedLastLabel>> {
  try {
    return storedLastLabel(await invoke('get-last-pack-label'));
  } catch (error) {
    console.error('[station] get-last-pack-label failed:', error);
    return null;
  }
}
