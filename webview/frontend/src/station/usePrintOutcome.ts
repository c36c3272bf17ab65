// What became of the screen's printing: the last pack label's outcome, the last label for a
// reprint, the last printed pack with its time, and whether the current load was printed
// automatically already.

import { useCallback, useState } from 'react';
import type { LastLabel } from './stationTypes';

/** What became of the last pack label: null while none was printed or its print still runs. */
export type LabelOutcome = 'sent' | 'failed' | 'uncertain' | null;

export function usePrintOutcome() {
  const [labelOutcome, setLabelOutcome] = useState<LabelOutcome>(null);
  const [lastLabel, setLastLabel] = useState<LastLabel | null>(null);
  const [lastPrinted, setLastPrinted] = useState<{ pack: string; time: string; kind: 'pack' | 'box' } | null>(null);
  const [autoPrinted, setAutoPrinted] = useState(false);
  // Counts the packs that joined the list of packs without a label during the run: the list
  // asks for itself again on every change.
  const [unlabelledRevision, setUnlabelledRevision] = useState(0);
  const unlabelledChanged = useCallback(() => setUnlabelledRevision((n) => n + 1), []);
  /** Told when the load went below the print threshold: the next stable load may print again. */
  const unloaded = useCallback(() => setAutoPrinted(false), []);

  /** The label printed last, a pack's or (by Повтор) a box's: the line follows every confirmed print. */
  const markPrinted = useCallback((pack: string, kind: 'pack' | 'box' = 'pack') => {
    const now = new Date();
    setLastPrinted({ pack, kind, time: `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}` });
  }, []);

  return { labelOutcome, setLabelOutcome, lastLabel, setLastLabel, lastPrinted, markPrinted, autoPrinted, setAutoPrinted, unloaded, unlabelledRevision, unlabelledChanged };
}
