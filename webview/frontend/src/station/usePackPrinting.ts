// One print at a time on a station screen, and the automatic print of a settled load. Whether a
// load is recorded by itself is the station's pan's answer (shared by every page and the native
// window, and kept across restarts), tried once per answer; nothing is recorded by itself while
// any dialog is open over the page, and the load then waits, offered again once the last dialog
// closed, with what was chosen in it. Only once the screen has been shown for a moment, only
// with the labels of the chosen product, never from the simulator outside demo mode, and
// never into a printer the chip shows stopped (asked again at the native station's pace, so the
// load prints once the printer is ready). Without a pack printer it says so once, not on every
// placement. Whether it prints now, and what the screen says of the load, is one reason per
// reading (`loadReason`): the gate prints on "print" only, so a screen shown again, a dialog
// closed or a printer freed prints a load that waited, once.
//
// A press the station refuses because the load has its pack asks first, naming the pack; the
// operator's "record another" sends the press again as confirmed.

import { useEffect, useRef, useState } from 'react';
import { useDialogOpen, useDialogOpenNow } from '../dialogs/openDialogs';
import { type LoadFacts, loadReason } from './loadReason';
import type { PanFoundAt, PanLikely, PanLoad, PanPack, PanReach, PanRefusal, PanRequest } from './panLoad';
import { printerNotSetUpText } from './stationActions';
import { isStoppedStatus } from './usePrinterState';
import { automaticPrintStep, autoPrintAllowed, PRINT_THRESHOLD_KG } from './scaleReading';
import type { Station } from './useStation';
import { netPackWeight, packTareGrams } from './weights';

/** How often a stopped pack printer is asked again: the native station's pace for a printer not ready. */
export const STOPPED_PRINTER_ASK_MS = 5_000;

function netOf(s: Station): number | null {
  const snapshot = s.snapshot();
  return snapshot ? netPackWeight(s.weight, snapshot) : null;
}

/** Records and prints the load as asked; answers the station's refusal when the load has a pack. */
export type PrintPack = (pan: PanRequest) => Promise<PanRefusal | null | void>;

/** The question put to the operator after a press the station refused: the load has `pack`. */
export interface PanQuestion {
  pack: PanPack;
  /** The reading when the station refused, gross kg (null when it did not say). */
  nowKg: number | null;
  /** Which item it probably is, and where the load was found after a gap, as the station says. */
  likely: PanLikely | null;
  foundAt: PanFoundAt | null;
  recordAnother: () => void;
  cancel: () => void;
}

/**
 * The window of gross weights within which the screen prints a settled load by itself (a fixed
 * weight's tolerance), `{}` for none (a screen that weighs its product: the station tells an item
 * by the least weight of a pack); null where the screen prints nothing by itself.
 */
export type ReachWindow = { minKg?: number | null; maxKg?: number | null } | null;

/**
 * Where this screen's automatic print labels a settled load by itself now, for the station to
 * keep while the page is away; undefined while the page does not know it yet (settings, the
 * product's data or the scale's source still on their way), when it says nothing.
 */
export function panReach(s: Station, window: ReachWindow): PanReach | null | undefined {
  if (s.printerSettings === null || (s.scaleSource === 'unknown' && !s.demo)) return undefined;
  if (!s.autoPrintOnStable || !autoPrintAllowed(s.scaleSource, s.demo) || window === null) return null;
  if (!s.product) return null;
  if (!s.productDataReady) return undefined;
  const snapshot = s.snapshot();
  if (!snapshot || !s.labels.packDoc || !s.packPrinter || isStoppedStatus(s.printerStatus)) return null;
  const tareKg = packTareGrams(snapshot) / 1000;
  // A fixed weight keeps its own window; a weighed product's least weight tells an item.
  const fixed = snapshot.product.is_fixed_weight === true || Number(snapshot.product.is_fixed_weight) === 1;
  const weighs = !('minKg' in window) && !('maxKg' in window) && !fixed;
  const least = Number(snapshot.product.min_weight_grams ?? 0);
  return {
    overKg: Math.max(tareKg, PRINT_THRESHOLD_KG),
    minKg: window.minKg ?? null,
    maxKg: window.maxKg ?? null,
    tareKg,
    leastNetKg: weighs ? (Number.isFinite(least) && least > 0 ? least / 1000 : 0) : null,
  };
}

export function usePackPrinting(s: Station, printPack: PrintPack, autoAllowed: boolean, reachWindow: ReachWindow = {}) {
  const printingRef = useRef(false);
  const [printing, setPrinting] = useState(false);
  const toldNoPrinterRef = useRef(false);
  // The pan's answer tried last; the next answer of the pan may be tried again.
  const triedRef = useRef<PanLoad | null>(null);
  // The pack a press was refused for: the operator is asked whether to record another.
  const [asked, setAsked] = useState<PanRefusal | null>(null);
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
    // A press records the load: the automatic print does not try the same answer of the pan. A
    // press on an empty tray records nothing, and the product laid in may still print by itself.
    const net = netOf(s);
    if (net !== null && net > 0) triedRef.current = s.pan;
    printingRef.current = true;
    setPrinting(true);
    try {
      const hasPack = await printPack(pan);
      if (hasPack && hasPack.pack && pan === 'press') setAsked(hasPack);
    } finally {
      printingRef.current = false;
      setPrinting(false);
      // The record changed the pan, or the pan refused it: its answer is asked anew.
      s.queryPan();
    }
  };

  // One reason per reading, read by the gate below and by the words beside the weight.
  const facts: LoadFacts = {
    active: s.active,
    // Not yet known at the start is no scale gone: nothing is read until it connects.
    connected: s.scaleStatus === 'connected' || s.scaleStatus === 'connecting',
    weighed: s.weighed,
    stable: s.stable,
    grossKg: s.weight,
    netKg: netOf(s),
    pan: s.pan,
    panKg: s.panKg,
    printing: printing || printingRef.current,
    autoPrintOn: s.autoPrintOnStable,
    screenAllows: autoAllowed,
    sourceAllows: autoPrintAllowed(s.scaleSource, s.demo),
    hasProduct: Boolean(s.product),
    productDataReady: s.productDataReady,
    hasPackLabel: Boolean(s.labels.packDoc),
    hasPackPrinter,
    printerStatus: s.printerStatus,
    ready: s.ready,
    dialogOpen,
    tried: triedRef.current,
  };
  const reason = loadReason(facts);
  // Whether the load would print but for the printer: the printer is asked (stopped) or the
  // operator told where to set one (none), once.
  const butForPrinter = (reason.kind === 'printer-stopped' || reason.kind === 'no-printer') && loadReason({ ...facts, hasPackPrinter: true, printerStatus: 'ready' }).kind === 'print';

  useEffect(() => {
    if (butForPrinter && reason.kind === 'printer-stopped') {
      // A printer that last answered it is stopped holds what it is sent and lets it out, once
      // freed, onto whatever item lies there: the load waits for the printer's answer, asked
      // again now, that it can print.
      void s.askPrinter();
      return;
    }
    if (butForPrinter && reason.kind === 'no-printer') {
      triedRef.current = s.pan;
      if (automaticPrintStep(false, toldNoPrinterRef.current) === 'tell-no-printer') {
        toldNoPrinterRef.current = true;
        s.setAlert(printerNotSetUpText(s, 'packPrinter'));
      }
      return;
    }
    // What this render read, and what holds now: the effect of a render made during a print may
    // run after the print's answer came, and a dialog opened in this render's own commit (the
    // alert telling of that print) is open before this effect runs, though the render read none.
    if (reason.kind !== 'print' || printingRef.current || dialogOpenNow() || triedRef.current === s.pan) return;
    triedRef.current = s.pan;
    void run('automatic');
    // The check runs again whenever the reason changes (the screen shown again, a reading shown,
    // a dialog closed, the printer ready, the print before ended) and on every stable reading
    // and answer of the pan: the scale repeats no unchanged reading, so a load that became due
    // while nothing new was read would otherwise wait on the pan for ever.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [reason.kind, butForPrinter, s.stableCount, s.pan]);

  // The station keeps where this screen prints by itself, also while the page is away: an item
  // that settled within it and left the pan unlabelled is told on whichever page works then.
  const reach = s.active ? panReach(s, reachWindow) : undefined;
  const reachKey = reach === undefined ? null : JSON.stringify(reach);
  useEffect(() => {
    if (reachKey === null) return;
    s.invoke('pan-reach', { reach: JSON.parse(reachKey) as PanReach | null }).catch((error: unknown) => console.error('[station] pan-reach failed:', error));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [reachKey]);

  // Beside a printer the chip shows stopped the printer is asked again at the native station's
  // pace, so one freed since is shown ready and the load waiting beside it prints.
  const stopped = s.active && hasPackPrinter && isStoppedStatus(s.printerStatus);
  useEffect(() => {
    if (!stopped) return;
    const timer = setInterval(() => void s.askPrinter(), STOPPED_PRINTER_ASK_MS);
    return () => clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stopped]);

  const panQuestion: PanQuestion | null = asked?.pack
    ? {
        pack: asked.pack,
        nowKg: asked.nowKg ?? null,
        likely: asked.likely ?? null,
        foundAt: asked.foundAt ?? null,
        recordAnother: () => {
          setAsked(null);
          void run('confirmed');
        },
        cancel: () => setAsked(null),
      }
    : null;

  return { printing, run: () => run('press'), panQuestion, reason };
}
