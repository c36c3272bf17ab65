// What became of the screen's printing: the last pack label's outcome (this screen's badge),
// and from the page's station store the last label for a reprint and the last printed label with
// its time (and, for a pack, the pack it is of), which every screen and page shows alike.

import { useCallback, useState } from 'react';
import type { StationStore } from './stationStore';
import { useStationView } from './stationStore';

/** What became of the last pack label: null while none was printed or its print still runs. */
export type LabelOutcome = 'sent' | 'failed' | 'uncertain' | null;

/** The label printed last: its number and kind, the pack a pack label is of, and the time. */
export interface LastPrinted {
  pack: string;
  kind: 'pack' | 'box';
  time: string;
  packId?: number | string;
  /** The box label Повтор prints now did not print ('failed'), or may not have ('uncertain'). */
  notPrinted?: 'failed' | 'uncertain';
}

export function usePrintOutcome(store: StationStore) {
  const [labelOutcome, setLabelOutcome] = useState<LabelOutcome>(null);
  const view = useStationView(store);

  const setLastLabel = useCallback((label: Parameters<StationStore['setLastLabel']>[0]) => store.setLastLabel(label), [store]);
  /** The label printed last, a pack's or (by Повтор) a box's: the line follows every confirmed print. */
  const markPrinted = useCallback(
    (pack: string, kind: 'pack' | 'box' = 'pack', packId?: number | string, notPrinted?: 'failed' | 'uncertain') => {
      const now = new Date();
      store.markPrinted({
        pack,
        kind,
        time: `${String(now.getHours()).padStart(2, '0')}:${String(now.getMinutes()).padStart(2, '0')}`,
        ...(packId !== undefined ? { packId } : {}),
        ...(notPrinted ? { notPrinted } : {}),
      });
    },
    [store],
  );

  return {
    labelOutcome,
    setLabelOutcome,
    lastLabel: view.lastLabel,
    setLastLabel,
    lastPrinted: view.lastPrinted,
    markPrinted,
    unlabelledRevision: view.unlabelledRevision,
    unlabelledChanged: store.owedMayHaveChanged,
    printsEnded: view.printsEnded,
    failedLabel: view.failedLabel,
  };
}
