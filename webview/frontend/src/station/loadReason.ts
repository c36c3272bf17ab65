// Why the load on the pan prints by itself now, or what it waits for: one answer per reading,
// read by the automatic print (it prints only on "print") and by the words beside the weight
// (the badge and the line under it), so the screen never says one thing and does another.

import { type PanKnows, panKnows, type PanLoad, type PanPack } from './panLoad';
import { PRINT_THRESHOLD_KG } from './scaleReading';
import { isStoppedStatus, type PrinterStatus } from './usePrinterState';

export type LoadReasonKind =
  /** The screen is not shown. */
  | 'hidden'
  /** The scale is not connected: nothing is weighed. */
  | 'no-scale'
  /** The screen's print runs. */
  | 'printing'
  /** The load has had its pack: never printed by itself again. */
  | 'has-pack'
  /** The automatic print is off (in the settings, or on this screen now): the operator presses. */
  | 'auto-off'
  /** Simulated readings outside demonstration mode print nothing by themselves. */
  | 'simulator'
  | 'no-product'
  | 'loading-product'
  | 'no-label'
  | 'no-printer'
  /** The pack printer's chip shows it stopped: the load waits until it can print. */
  | 'printer-stopped'
  /** Nothing on the pan, or no reading shown yet: the next item prints by itself. */
  | 'empty'
  /** The load lay on the pan when the station started: it waits for a press. */
  | 'found-start'
  /** The load lay on the pan when the scale came back: it waits for a press. */
  | 'found-scale-return'
  /** The load came without an empty pan before it: it waits for a press. */
  | 'not-after-empty'
  /** A net weight of zero or less (an empty tray): no pack. */
  | 'no-net'
  /** No item: a net under the least an item weighs, or a pan that crept up by itself. */
  | 'no-item'
  /** The screen's own rule keeps it (a fixed weight out of its tolerance). */
  | 'out-of-range'
  /** The screen was shown only a moment ago. */
  | 'starting'
  /** The reading still moves. */
  | 'settling'
  /** A dialog is open over the page: the operator answers it first. */
  | 'dialog'
  /** This answer of the pan was tried already (refused or failed): the operator presses. */
  | 'tried'
  /** It prints by itself now. */
  | 'print';

export interface LoadReason {
  kind: LoadReasonKind;
  /** A load lies on the pan (a reading of it is shown). */
  loaded: boolean;
  /** The load's pack, with "has-pack". */
  pack?: PanPack;
  /**
   * With "has-pack": what the station knows of the item now: probably the one recorded (to be
   * taken off), perhaps it or another (a hand was at it, or it lay there at the start), or more
   * than it. Every word beside the weight says this one answer.
   */
  knows?: PanKnows;
  /** With "has-pack": it lay there at the start or when the scale came back. */
  foundAt?: PanLoad['foundAt'];
  /** With "no-item": the net shown and the least an item weighs, kg. */
  netKg?: number;
  floorKg?: number;
}

/** What the screen holds when the reason is asked: one reading, the pan's answer and the screen's state. */
export interface LoadFacts {
  active: boolean;
  /** The scale is connected, or not yet known at the start (no reading is shown then). */
  connected: boolean;
  /** The screen shows a reading of the connected scale. */
  weighed: boolean;
  stable: boolean;
  /** The gross shown, kg. */
  grossKg: number;
  /** The net of the gross shown for the chosen product, kg (null without a product). */
  netKg: number | null;
  pan: PanLoad | null;
  /**
   * The reading the pan's latest answer or event was given on, gross kg (null where it does not
   * say): until the reading shown is it, the page shows a reading older than the pan's answer.
   */
  panKg: number | null;
  printing: boolean;
  autoPrintOn: boolean;
  /** The screen's own rule lets the load print by itself (the fixed weight within its tolerance). */
  screenAllows: boolean;
  /** Readings may print by themselves: a device's, or any in demonstration mode. */
  sourceAllows: boolean;
  hasProduct: boolean;
  productDataReady: boolean;
  hasPackLabel: boolean;
  hasPackPrinter: boolean;
  printerStatus: PrinterStatus;
  /** Past the moment after the screen was shown. */
  ready: boolean;
  dialogOpen: boolean;
  /** The pan's answer this screen tried already (by itself or by a press). */
  tried: PanLoad | null;
}


const SAME_READING_KG = 1e-6;

function readingInStep(f: LoadFacts): boolean {
  return f.panKg === null || Math.abs(f.panKg - f.grossKg) <= SAME_READING_KG;
}

export function loadReason(f: LoadFacts): LoadReason {
  const loaded = f.active && f.connected && f.weighed && f.grossKg > PRINT_THRESHOLD_KG && f.pan !== null && f.pan.loaded;
  const kind = reasonKind(f, loaded);
  if (kind === 'no-item') return { kind, loaded, netKg: f.netKg ?? 0, floorKg: f.pan?.itemFloorKg ?? 0 };
  if (kind !== 'has-pack') return { kind, loaded };
  const pan = f.pan!;
  return { kind, loaded, pack: pan.pack!, knows: panKnows(pan), foundAt: pan.foundAt ?? (pan.beforeStart ? 'start' : null) };
}

function reasonKind(f: LoadFacts, loaded: boolean): LoadReasonKind {
  if (!f.active) return 'hidden';
  if (!f.connected) return 'no-scale';
  if (f.printing) return 'printing';
  if (loaded && f.pan!.pack) return 'has-pack';
  if (!f.autoPrintOn) return 'auto-off';
  if (!f.sourceAllows) return 'simulator';
  if (!f.hasProduct) return 'no-product';
  if (!f.productDataReady) return 'loading-product';
  if (!f.hasPackLabel) return 'no-label';
  if (!f.hasPackPrinter) return 'no-printer';
  if (isStoppedStatus(f.printerStatus)) return 'printer-stopped';
  if (!loaded) return 'empty';
  const pan = f.pan!;
  if (pan.noItem && !pan.beforeStart && pan.seenEmpty) return f.netKg !== null && f.netKg <= 0 ? 'no-net' : 'no-item';
  if (!pan.mayRecordByItself) {
    if (pan.foundAt === 'scale-return') return 'found-scale-return';
    if (pan.foundAt === 'start' || pan.beforeStart) return 'found-start';
    return 'not-after-empty';
  }
  if (f.netKg === null || f.netKg <= 0) return 'no-net';
  if (!f.screenAllows) return 'out-of-range';
  if (!f.ready) return 'starting';
  // An answer of the pan that came before the reading it was given on is shown: a record now
  // would be of the reading before (the drift an item was laid onto), and the answer tried.
  if (!f.stable || !readingInStep(f)) return 'settling';
  if (f.dialogOpen) return 'dialog';
  if (f.tried === pan) return 'tried';
  return 'print';
}

export type BadgeTone = 'idle' | 'ok' | 'warn' | 'error';

const WAITS_FOR_OPERATOR: ReadonlySet<LoadReasonKind> = new Set(['found-start', 'found-scale-return', 'not-after-empty', 'tried', 'dialog']);
const BADGES: Partial<Record<LoadReasonKind, string>> = {
  'no-scale': 'ws.autoPrint.noScale',
  'has-pack': 'ws.autoPrint.takeOff',
  simulator: 'ws.autoPrint.off',
  'auto-off': 'ws.autoPrint.off',
  'no-product': 'ws.autoPrint.noProduct',
  'loading-product': 'ws.autoPrint.loadingProduct',
  'no-label': 'ws.autoPrint.noLabel',
  'no-printer': 'ws.autoPrint.noPrinter',
  'printer-stopped': 'ws.autoPrint.printer',
  'no-net': 'ws.autoPrint.noNet',
  'no-item': 'ws.autoPrint.noNet',
  'out-of-range': 'ws.autoPrint.outOfRange',
};

/** The automatic print's badge: what it waits for, or plain "auto-print" while it is armed. */
export function reasonBadge(reason: LoadReason): { key: string; tone: BadgeTone } {
  if (WAITS_FOR_OPERATOR.has(reason.kind)) return { key: 'ws.autoPrint.operator', tone: 'warn' };
  // "Take it off" only of an item the station knows to have its label; of one it cannot tell, or
  // more than it, the operator is to look.
  if (reason.kind === 'has-pack' && reason.knows !== 'labelled') return { key: 'ws.autoPrint.operator', tone: 'warn' };
  const key = BADGES[reason.kind];
  if (!key) return { key: 'ws.autoPrintActive', tone: 'idle' };
  return { key, tone: reason.kind === 'has-pack' ? 'idle' : 'warn' };
}

/** The line under the weight for a load that waits, with its values; null where nothing needs saying. */
export function reasonLine(reason: LoadReason, button: string, decimal = '.'): { key: string; values?: Record<string, string> } | null {
  if (!reason.loaded) return null;
  switch (reason.kind) {
    case 'has-pack': {
      const values = { num: reason.pack?.number ?? '', button };
      if (reason.foundAt) return { key: reason.foundAt === 'scale-return' ? 'ws.pan.hasPackScaleReturn' : 'ws.pan.hasPackStart', values };
      return { key: reason.knows === 'more' ? 'ws.pan.hasPackOther' : reason.knows === 'unsure' ? 'ws.pan.hasPackUnsure' : 'ws.pan.hasPack', values };
    }
    case 'found-start':
      return { key: 'ws.pan.beforeStart', values: { button } };
    case 'found-scale-return':
      return { key: 'ws.pan.scaleReturn', values: { button } };
    case 'not-after-empty':
      return { key: 'ws.pan.notAfterEmpty', values: { button } };
    case 'no-net':
      return { key: 'ws.pan.noNet' };
    case 'no-item':
      return noItemWords(reason.netKg ?? 0, reason.floorKg ?? 0, 'line', decimal);
    case 'printer-stopped':
      return { key: 'ws.pan.waitsPrinter' };
    case 'no-product':
      return { key: 'ws.pan.waitsProduct' };
    default:
      return null;
  }
}

/**
 * The words on what is no item: a net under the least an item weighs, or one the pan gathered by
 * itself with no item laid on; as the line beside the load, or as a press's refusal.
 */
export function noItemWords(netKg: number, floorKg: number, as: 'line' | 'press', decimal = '.'): { key: string; values: Record<string, string> } {
  const kg = (value: number) => value.toFixed(3).replace('.', decimal);
  const values = { net: kg(netKg), floor: kg(floorKg) };
  const under = netKg < floorKg - 1e-9;
  if (as === 'line') return { key: under ? 'ws.pan.underFloor' : 'ws.pan.crept', values };
  return { key: under ? 'ws.pan.underFloorPress' : 'ws.pan.creptPress', values };
}
