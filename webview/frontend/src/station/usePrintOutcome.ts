// What became of the screen's printing: the last pack label's outcome, the last label for a
// reprint, and the last printed label with its time (and, for a pack, the pack it is of).

import { useCallback, useEffect, useState } from 'react';
import { loadStoredLastLabel } from './storedLabel';
import type { Invoke, LastLabel } from './stationTypes';

/** What became of the last pack label: null while none was printed or its print still runs. */
export type LabelOutcome = 'sent' | 'failed' | 'uncertain' | null;

/** The label printed last: its number and kind, the pack a pack label is of, and the time. */
export interface LastPrinted {
  pack: string;
  kind: 'pack' | 'box';
  time: string;
  packId?: number | string;
}

export function usePrintOutcome(invoke: Invoke) {
  const [labelOutcome, setLabelOutcome] = useState<LabelOutcome>(null);
  const [lastLabel, setLastLabel] = useState<LastLabel | null>(null);
  const [lastPrinted, setLastPrinted] = useState<LastPrinted | null>(null);
  // Counts the packs that joined the list of packs without a label during the run: the list
  // asks for itself again on every change.
  const [unlabelledRevision, setUnlabelledRevision] = useState(0);
  const unlabelledChanged = useCallback(() => setUnlabelledRevision((n) => n + 1), []);

  // The station's last pack label, whichever front end made it, is the one named and repeated
  // from the start; a label this page prints meanwhile takes its place.
  useEffect(() => {
    let live = true;
    void loadStoredLastLabel(invoke).then((stored) => {
      if (!live || !stored) return;
      setLastLabel((current) => current ?? stored.label);
      setLastPrinted((current) => current ?? stored.printed);
    });
    return () => {
      live = false;
    };
  }, [invoke]);

  /** The label printed last, a pack's or (by Повтор) a box's: the line follows every confirmed print. */
  const markPrinted = useCallback((pack: string, kind: 'pack' | 'box' = 'pack', packId?: number | string) => {
    const now = new Date();
    setLastPrinted({ pack, kind, time: `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`, ...(packId !== undefined ? { packId } : {}) });
  }, []);

  return { labelOutcome, setLabelOutcome, lastLabel, setLastLabel, lastPrinted, markPrinted, unlabelledRevision, unlabelledChanged };
}
