// One print at a time on a station screen, and the automatic print on a stable reading: it
// fires once per placement (the next one needs a reading below 0.01 kg first), also for a load
// put on while another pack printed, once that print ended; only once the screen has been shown
// for a moment, never from the simulator outside demo mode, and never into a printer the chip
// shows stopped. Without a
// pack printer it says so once, not on every placement.

import { useEffect, useRef, useState } from 'react';
import { printerNotSetUpText } from './stationActions';
import { isStoppedStatus } from './usePrinterState';
import { automaticPrintStep, autoPrintAllowed, PRINT_THRESHOLD_KG } from './scaleReading';
import type { Station } from './useStation';

export function usePackPrinting(s: Station, printPack: (automatic: boolean) => Promise<void>, autoAllowed: boolean) {
  const printingRef = useRef(false);
  const [printing, setPrinting] = useState(false);
  const toldNoPrinterRef = useRef(false);
  const hasPackPrinter = Boolean(s.packPrinter);
  useEffect(() => {
    if (hasPackPrinter) toldNoPrinterRef.current = false;
  }, [hasPackPrinter]);

  const run = async (automatic: boolean) => {
    if (printingRef.current) return;
    // A press prints the load on the pan: once it ends, that load is not printed again on its own.
    if (!automatic && s.weighed && s.weight > PRINT_THRESHOLD_KG) s.setAutoPrinted(true);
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
    if (s.autoPrinted || printingRef.current || !s.active || !s.weighed || !(s.weight > PRINT_THRESHOLD_KG)) return;
    // A printer that last answered it is stopped holds what it is sent and lets it out, once
    // freed, onto whatever item lies there: the load waits for a press, or for the printer's
    // answer, asked again now, that it can print.
    if (hasPackPrinter && isStoppedStatus(s.printerStatus)) {
      void s.askPrinter();
      return;
    }
    s.setAutoPrinted(true);
    const step = automaticPrintStep(hasPackPrinter, toldNoPrinterRef.current);
    if (step === 'tell-no-printer') {
      toldNoPrinterRef.current = true;
      s.setAlert(printerNotSetUpText(s, 'packPrinter'));
    }
    if (step !== 'print') return;
    void run(true);
    // The check runs again on every stable reading (the counter), not on every state change, and
    // once the print before has ended: the scale repeats no unchanged reading, so a load put on
    // while that print ran would otherwise wait on the pan for ever.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.stable, s.product, s.labels.packDoc, s.autoPrintOnStable, s.ready, s.stableCount, autoAllowed, s.scaleSource, s.demo, printing, s.printerStatus]);

  return { printing, run };
}
