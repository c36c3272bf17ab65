// One print at a time on a station screen, and the automatic print on a stable reading: it
// fires once per placement (the next one needs a reading below 0.01 kg first) and only once the
// screen has been shown for a moment, and never from the simulator outside demo mode.

import { useEffect, useRef, useState } from 'react';
import { autoPrintAllowed, PRINT_THRESHOLD_KG } from './scaleReading';
import type { Station } from './useStation';

export function usePackPrinting(s: Station, printPack: (automatic: boolean) => Promise<void>, autoAllowed: boolean) {
  const printingRef = useRef(false);
  const [printing, setPrinting] = useState(false);

  const run = async (automatic: boolean) => {
    if (printingRef.current) return;
    printingRef.current = true;
    setPrinting(true);
    try {
      await printPack(automatic);
    } finally {
      printingRef.current = false;
      setPrinting(false);
    }
  };

  useEffect(() => {
    if (!autoAllowed || !autoPrintAllowed(s.scaleSource, s.demo) || !s.ready || !s.autoPrintOnStable || !s.stable || !s.product || !s.labels.packDoc) return;
    if (s.autoPrinted || printingRef.current || !s.active || !(s.weight > PRINT_THRESHOLD_KG)) return;
    s.setAutoPrinted(true);
    void run(true);
    // The check runs again on every stable reading (the counter), not on every state change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.stable, s.product, s.labels.packDoc, s.autoPrintOnStable, s.ready, s.stableCount, autoAllowed, s.scaleSource, s.demo]);

  return { printing, run };
}
