// Scale readings as the screens show them: a number in kilograms with three decimals, or the
// first decimal number of a text reading.

export interface Reading {
  text: string;
  weight: number | null;
  stable: boolean;
}

const DECIMAL = /\d+\.\d+/;

export function parseReading(payload: unknown): Reading {
  if (typeof payload === 'object' && payload !== null && 'weight' in payload) {
    const record = payload as { weight?: unknown; stable?: unknown };
    const weight = typeof record.weight === 'number' ? record.weight : Number.parseFloat(String(record.weight));
    const finite = Number.isFinite(weight) ? weight : 0;
    return { text: finite.toFixed(3), weight: finite, stable: record.stable === true };
  }
  const text = typeof payload === 'string' ? payload : JSON.stringify(payload) ?? '';
  const match = DECIMAL.exec(text);
  if (!match) return { text, weight: null, stable: false };
  return { text: match[0], weight: Number(match[0]), stable: false };
}

/** One placement prints once: auto-print needs more than 0.01 kg; below it the latch clears. */
export const PRINT_THRESHOLD_KG = 0.01;

/** "serial_access_denied|COM3" and "serial_not_found|COM3" as their texts; other causes: null. */
export function portErrorText(payload: unknown, t: (key: string, values?: Record<string, string>) => string): string | null {
  const text = typeof payload === 'string' ? payload : JSON.stringify(payload);
  const bar = text.indexOf('|');
  if (bar < 0) return null;
  const code = text.slice(0, bar);
  const port = text.slice(bar + 1);
  if (code === 'serial_access_denied') return t('error.serialAccessDenied', { port });
  if (code === 'serial_not_found') return t('error.serialNotFound', { port });
  return null;
}

/** Where readings come from: the simulator, a device, none (no scale runs), or not yet known. */
export type ScaleSource = 'unknown' | 'simulator' | 'device' | 'none';

/**
 * The simulator runs when the saved scale says so by its type or its protocol. A settings file
 * the station cannot use is answered without a type, its damage under `damaged`: no scale runs
 * then, the simulator of the defaults beneath it included.
 */
export function scaleSourceOf(config: unknown): ScaleSource {
  if (typeof config !== 'object' || config === null) return 'unknown';
  const { type, protocolId, damaged } = config as { type?: unknown; protocolId?: unknown; damaged?: unknown };
  if (type === undefined && typeof damaged === 'string') return 'none';
  return type === 'simulator' || protocolId === 'simulator' ? 'simulator' : 'device';
}

/**
 * Simulated weights are random: outside demo mode they would record packs nobody weighed, so
 * only a device's readings (or any reading in demo mode) print on their own.
 */
export function autoPrintAllowed(source: ScaleSource, demo: boolean): boolean {
  return demo || source === 'device';
}

/**
 * What a placement that may print on its own does: print; or, with no pack printer, tell the
 * operator once where to set one (every further placement would only repeat it) and otherwise
 * pass quietly until a printer is set.
 */
export function automaticPrintStep(hasPackPrinter: boolean, toldNoPrinter: boolean): 'print' | 'tell-no-printer' | 'pass' {
  if (hasPackPrinter) return 'print';
  return toldNoPrinter ? 'pass' : 'tell-no-printer';
}

/**
 * The scale's status once a reading came: a status not yet known (or a connection being made)
 * is "connected", for only a connected scale sends readings; a status the back end told stays.
 */
export function statusAfterReading(status: string): string {
  return status === 'connecting' ? 'connected' : status;
}
