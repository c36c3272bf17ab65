// The three printer roles of the station and how their configurations are read.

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

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Each role's configuration object of the printer settings (lists and other values dropped). */
export function roleConfigs(settings: unknown): Partial<Record<PrinterRole, PrinterConfig>> {
  const result: Partial<Record<PrinterRole, PrinterConfig>> = {};
  if (!isPlainObject(settings)) return result;
  for (const role of PRINTER_ROLES) {
    const value = settings[role];
    if (isPlainObject(value)) result[role] = value as PrinterConfig;
  }
  return result;
}

/** A role takes part in checks when it has a configuration that is not switched off. */
export function isConfigured(config: PrinterConfig | undefined): config is PrinterConfig {
  return config !== undefined && config.active !== false;
}
