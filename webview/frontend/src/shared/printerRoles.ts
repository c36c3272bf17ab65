// The three printer roles of the station and how their configurations are read.

import { isObject } from './json';

export const PRINTER_ROLES = ['packPrinter', 'boxPrinter', 'palletPrinter'] as const;
export type PrinterRole = (typeof PRINTER_ROLES)[number];

export const ROLE_TITLE_KEYS: Record<PrinterRole, string> = {
  packPrinter: 'settings.packPrinter',
  boxPrinter: 'settings.boxPrinter',
  palletPrinter: 'settings.palletPrinter',
};

export type PrinterConfig = Record<string, unknown> & {
  id?: string;
  name?: string;
  active?: boolean;
  connection?: string;
  protocol?: string;
  ip?: string;
  port?: number;
  serialPort?: string;
  baudRate?: number;
  driverName?: string;
  dpi?: number;
  widthMm?: number;
  heightMm?: number;
  printTarget?: string;
};

/** Each role's configuration object of the printer settings (lists and other values dropped). */
export function roleConfigs(settings: unknown): Partial<Record<PrinterRole, PrinterConfig>> {
  const result: Partial<Record<PrinterRole, PrinterConfig>> = {};
  if (!isObject(settings)) return result;
  for (const role of PRINTER_ROLES) {
    const value = settings[role];
    if (isObject(value)) result[role] = value as PrinterConfig;
  }
  return result;
}

const filled = (value: unknown) => typeof value === 'string' && value.trim() !== '';
const DOTTED_IPV4 = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;

/** Four groups of one to three digits, each at most 255. */
export function isDottedIpv4(text: string): boolean {
  const groups = DOTTED_IPV4.exec(text);
  return groups !== null && groups.slice(1).every((group) => Number(group) <= 255);
}

/**
 * Whether the role names a printer it can reach: an address and port on Ethernet, a port on a
 * serial line, a chosen printer on a driver. "System default" names no printer: a role left on
 * it would print wherever the operating system sends it.
 */
export function connectionComplete(config: PrinterConfig | undefined): boolean {
  if (!isObject(config)) return false;
  switch (config.connection) {
    case 'tcp': {
      const port = Number(config.port);
      return filled(config.ip) && isDottedIpv4(String(config.ip).trim()) && Number.isInteger(port) && port >= 1 && port <= 65535;
    }
    case 'serial':
      return filled(config.serialPort);
    case 'windows_driver':
    case undefined:
      return filled(config.driverName);
    default:
      return false;
  }
}

/**
 * The one meaning of an active role, for diagnostics, the queue, the warm-up and printing: its
 * connection is complete and it was saved so (the settings screen writes `active` from the
 * connection when it saves).
 */
export function isConfigured(config: PrinterConfig | undefined): config is PrinterConfig {
  return config !== undefined && config.active === true && connectionComplete(config);
}

/** The role configuration as the settings screen saves it: active exactly when complete. */
export function withActiveFlag(config: PrinterConfig): PrinterConfig {
  const active = connectionComplete(config);
  return config.active === active ? config : { ...config, active };
}
