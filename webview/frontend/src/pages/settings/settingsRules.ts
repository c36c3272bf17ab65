// Working copies of the settings screen: defaults, loading overlay, validation and the saved
// snapshot that tells whether anything is unsaved.

import { isObject } from '../../shared/json';
import { isDottedIpv4, PRINTER_ROLES, type PrinterConfig, withActiveFlag } from '../../shared/printerRoles';

export { isDottedIpv4 };

export type PrinterSettings = Record<string, unknown> & {
  packPrinter: PrinterConfig;
  boxPrinter: PrinterConfig;
  palletPrinter: PrinterConfig;
  autoPrintOnStable: boolean;
  serverIp: string;
};

export type ScaleConfig = Record<string, unknown> & {
  type: string;
  protocolId: string;
  path: string;
  baudRate: number;
  host: string;
  port: number;
  pollingInterval: number;
  stabilityCount: number;
};

const defaultRole = (id: string, name: string): PrinterConfig => ({
  id,
  active: false,
  name,
  connection: 'windows_driver',
  protocol: 'image',
  port: 9100,
  baudRate: 9600,
  dpi: 203,
});

export const DEFAULT_PRINTER_SETTINGS: PrinterSettings = {
  packPrinter: defaultRole('pack_default', 'Pack Printer'),
  boxPrinter: defaultRole('box_default', 'Box Printer'),
  palletPrinter: defaultRole('pallet_default', 'Pallet Printer'),
  autoPrintOnStable: true,
  serverIp: '',
};

export const DEFAULT_SCALE_CONFIG: ScaleConfig = {
  type: 'serial',
  protocolId: 'simulator',
  path: '',
  baudRate: 9600,
  host: '192.168.1.50',
  port: 8000,
  pollingInterval: 250,
  stabilityCount: 4,
};

/** The current working copy overlaid with the loaded keys; a role missing there is kept. */
export function overlayPrinterSettings(current: PrinterSettings, loaded: unknown): PrinterSettings {
  if (!isObject(loaded)) return current;
  const next = { ...current, ...loaded } as PrinterSettings;
  for (const role of PRINTER_ROLES) {
    next[role] = isObject(loaded[role]) ? (loaded[role] as PrinterConfig) : current[role];
  }
  return next;
}

/**
 * What a load shows: the stored settings, but for each key the operator changed since the last
 * load or save (`current` against `baseline`), which stays as the operator left it. A load
 * answers seconds after the page opens where a print server answers slowly, and an edit made
 * meanwhile must not be undone unseen: it stays, marked unsaved against what is stored.
 */
export function keptEdits<T extends object>(stored: T, current: T, baseline: T): T {
  const next = { ...stored } as Record<string, unknown>;
  const now = current as Record<string, unknown>;
  const before = baseline as Record<string, unknown>;
  for (const key of Object.keys(now)) {
    if (JSON.stringify(now[key]) !== JSON.stringify(before[key])) next[key] = now[key];
  }
  return next as T;
}

/** The scale after a load: its stored form, unless the operator changed it since (whole). */
export function keptScaleEdit(stored: ScaleConfig, current: ScaleConfig, baseline: ScaleConfig): ScaleConfig {
  return JSON.stringify(current) === JSON.stringify(baseline) ? stored : current;
}

/**
 * The scale working copy after a load: the stored configuration when there is one, else the
 * current copy, given the first port found while it names none yet.
 */
export function loadedScaleConfig(current: ScaleConfig, loaded: ScaleConfig | null | undefined, ports: Array<{ path: string }>): ScaleConfig {
  if (loaded && typeof loaded === 'object') return loaded;
  if (ports.length > 0 && !current.path) return { ...current, path: ports[0].path };
  return current;
}

/**
 * Whether the scale's connection was chosen: a settings file that cannot be used is loaded with
 * no type (and its damage under `damaged`), and nothing is chosen for the operator then.
 */
export function scaleChosen(scale: ScaleConfig): boolean {
  return scale.type === 'serial' || scale.type === 'tcp' || scale.type === 'simulator';
}

/** The damage of the loaded scale settings file, while no connection has been chosen over it. */
export function scaleFileDamage(scale: ScaleConfig): string | null {
  return !scaleChosen(scale) && typeof scale.damaged === 'string' ? scale.damaged : null;
}

/** The scale settings as they are saved: the loaded file's damage is no setting. */
export function savedScaleConfig(scale: ScaleConfig): ScaleConfig {
  const { damaged: _damaged, ...saved } = scale;
  return saved as ScaleConfig;
}

/** Whether an Ethernet role can be saved: an empty address is allowed, a wrong one is not. */
export function tcpRoleValid(config: PrinterConfig): boolean {
  if (config.connection !== 'tcp') return true;
  const ip = typeof config.ip === 'string' ? config.ip : '';
  if (ip !== '' && !isDottedIpv4(ip)) return false;
  const port = config.port as unknown;
  if (port !== undefined && port !== null && port !== '') {
    const value = Number(port);
    if (!Number.isInteger(value) || value < 1 || value > 65535) return false;
  }
  return true;
}

/** A scale field the form refuses, with the text key of its label. */
export interface ScaleFieldError {
  field: 'host' | 'port' | 'path' | 'pollingInterval' | 'stabilityCount';
  labelKey: string;
}

const wholeIn = (value: unknown, min: number, max: number) =>
  value !== '' && value !== null && value !== undefined && Number.isInteger(Number(value)) && Number(value) >= min && Number(value) <= max;

/**
 * The fields the scale form refuses before saving: an empty or impossible port or polling
 * interval would be stored as 0 and only fail later, on the line, as a raw back-end text.
 */
export function scaleFieldErrors(scale: ScaleConfig): ScaleFieldError[] {
  const errors: ScaleFieldError[] = [];
  if (scale.type === 'tcp') {
    if (typeof scale.host !== 'string' || scale.host.trim() === '') errors.push({ field: 'host', labelKey: 'settings.ipAddress' });
    if (!wholeIn(scale.port, 1, 65535)) errors.push({ field: 'port', labelKey: 'settings.port' });
  }
  if (scale.type === 'serial' && (typeof scale.path !== 'string' || scale.path.trim() === '')) errors.push({ field: 'path', labelKey: 'settings.port' });
  if (!wholeIn(scale.pollingInterval, 1, 60_000)) errors.push({ field: 'pollingInterval', labelKey: 'settings.pollingMs' });
  if (!wholeIn(scale.stabilityCount, 1, 32)) errors.push({ field: 'stabilityCount', labelKey: 'settings.stabilityCount' });
  return errors;
}

export function printerSettingsValid(settings: PrinterSettings): boolean {
  return PRINTER_ROLES.every((role) => tcpRoleValid(settings[role]));
}

/** The printer settings as saved: each role active exactly when its connection is complete. */
export function withActiveRoles(settings: PrinterSettings): PrinterSettings {
  const next = { ...settings };
  for (const role of PRINTER_ROLES) next[role] = withActiveFlag(settings[role]);
  return next;
}

export function settingsSnapshot(scale: ScaleConfig, printers: PrinterSettings): string {
  return JSON.stringify({ config: scale, printerConfig: printers });
}

export function isUnsaved(snapshot: string, scale: ScaleConfig, printers: PrinterSettings): boolean {
  return snapshot !== '' && snapshot !== settingsSnapshot(scale, printers);
}

/** A number field's value: an emptied field stays empty instead of turning into 0. */
export const numberOrEmpty = (text: string) => (text === '' ? undefined : Number(text)) as number;

export const STABILITY_PRESETS = [
  { id: 'fast', textKey: 'settings.presetFast', pollingInterval: 150, stabilityCount: 3 },
  { id: 'balanced', textKey: 'settings.presetBalanced', pollingInterval: 250, stabilityCount: 4 },
  { id: 'accurate', textKey: 'settings.presetAccurate', pollingInterval: 500, stabilityCount: 5 },
] as const;

export const SCALE_BAUD_RATES = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200];

/** The reset is confirmed by typing RESET; blanks around it and letter case do not matter. */
export function resetConfirmed(typed: string): boolean {
  return typed.trim().toUpperCase() === 'RESET';
}
