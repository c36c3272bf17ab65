// One print at a time on a station screen, and the automatic print of a settled load. Whether a
// load is recorded by itself is the station's pan's answer (shared by every page and the native
// window, and kept across restarts), tried once per answer; nothing is recorded by itself while
// any dialog is open over the page, and the load then waits, offered again once the last dialog
// closed, with what was chosen in it. Only once the screen has been shown for a moment, only
// with the labels of the chosen product, never from the simulator outside demo mode, and
// never into a printer the chip shows stopped.
// Without a pack printer it says so once, not on every placement.
//
// A press the station refuses because the load has its pack asks first, naming the pack; the
// operator's "record another" sends the press again as confirmed.

import { useEffect, useRef, useState } from 'react';
import { useDialogOpen, useDialogOpenNow } from '../dialogs/openDialogs';
import { automaticPrintDue, type PanLoad, type PanPack, type PanRequest } from './panLoad';
import { printerNotSetUpText } from './stationActions';
import { isStoppedStatus } from './usePrinterState';
import { automaticPrintStep, autoPrintAllowed, PRINT_THRESHOLD_KG } from './scaleReading';
import type { Station } from './useStation';

/** Records and prints the load as asked; answers the pack the station says the load has, when it refused for it. */
export type PrintPack = (pan: PanRequest) => Promise<PanPack | null | void>;

/** The question put to the operator after a press the station refused: the load has `pack`. */
export interface PanQuestion {
  pack: PanPack;
  recordAnother: () => void;
  cancel: () => void;
}

export function usePackPrinting(s: Station, printPack: PrintPack, autoAllowed: boolean) {
  const printingRef = useRef(false);
  const [printing, setPrinting] = useState(false);
  const toldNoPrinterRef = useRef(false);
  // The pan's answer tried last; the next answer of the pan may be tried again.
  const triedRef = useRef<PanLoad | null>(null);
  // The pack a press was refused for: the operator is asked whether to record another.
  const [asked, setAsked] = useState<PanPack | null>(null);
  const dialogOpen = useDialogOpen();
  const dialogOpenNow = useDialogOpenNow();
  const hasPackPrinter = Boolean(s.packPrinter);
  useEffect(() => {
    if (hasPackPrinter) toldNoPrinterRef.current = false;
  }, [hasPackPrinter]);
  // An empty pan the screen saw ends its load whatever it missed of the pan's events.
  useEffect(() => {
    if (s.weighed && s.weight < PRINT_THRESHOLD_KG) triedRef.current = null;
  }, [s.weighed, s.weight]);

  const run = async (pan: PanRequest) => {
    if (printingRef.current) return;
    // A press records the load: the automatic print does not try the same answer of the pan.
    triedRef.current = s.pan;
    printingRef.current = true;
    setPrinting(true);
    try {
      const hasPack = await printPack(pan);
      if (hasPack && pan === 'press') setAsked(hasPack);
    } finally {
      printingRef.current = false;
      setPrinting(false);
      // The record changed the pan, or the pan refused it: its answer is asked anew.
      s.queryPan();
    }
  };

  useEffect(() => {
    const settled = s.active && s.stable && s.weighed && s.weight > PRINT_THRESHOLD_KG;
    const screenAllows = autoAllowed && autoPrintAllowed(s.scaleSource, s.demo) && s.ready && s.autoPrintOnStable && Boolean(s.product && s.labels.packDoc) && s.productDataReady;
    // What this render read, and what holds now: the effect of a render made during a print may
    // run after the print's answer came, and a dialog opened in this render's own commit (the
    // alert telling of that print) is open before this effect runs, though the render read none.
    const due = automaticPrintDue({
      screenAllows,
      dialogOpen,
      dialogOpenNow: dialogOpenNow(),
      printing: printingRef.current,
      printingWhenRendered: printing,
      settled,
      pan: s.pan,
      tried: triedRef.current,
    });
    if (!due) return;
    // A printer that last answered it is stopped holds what it is sent and lets it out, once
    // freed, onto whatever item lies there: the load waits for a press, or for the printer's
    // answer, asked again now, that it can print.
    if (hasPackPrinter && isStoppedStatus(s.printerStatus)) {
      void s.askPrinter();
      return;
    }
    triedRef.current = s.pan;
    const step = automaticPrintStep(hasPackPrinter, toldNoPrinterRef.current);
    if (step === 'tell-no-printer') {
      toldNoPrinterRef.current = true;
      s.setAlert(printerNotSetUpText(s, 'packPrinter'));
    }
    if (step !== 'print') return;
    void run('automatic');
    // The check runs again on every stable reading (the counter), every answer of the pan, the
    // last dialog closing, and once the print before has ended: the scale repeats no unchanged
    // reading, so a load put on while that print ran, or while a dialog was open, would
    // otherwise wait on the pan for ever.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.stable, s.product, s.labels.packDoc, s.productDataReady, s.autoPrintOnStable, s.ready, s.stableCount, s.pan, s.active, dialogOpen, autoAllowed, s.scaleSource, s.demo, printing, s.printerStatus]);

  const panQuestion: PanQuestion | null = asked
    ? {
        pack: asked,
        recordAnother: () => {
          setAsked(null);
          void run('confirmed');
        },
        cancel: () => setAsked(null),
      }
    : null;

  return { printing, run: () => run('press'), panQuestion };
}
