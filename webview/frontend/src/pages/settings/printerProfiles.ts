// Printer profiles of the printer card: endpoint key, effective profile and the header line.

import { RECOMMENDED_PROFILES } from '../../print/orchestration/printerCapabilities';
import type { PrinterConfig } from '../../shared/printerRoles';

export const PROFILE_LANGUAGE: Record<string, string> = {
  'generic-zpl-safe': 'zpl',
  'zpl-full': 'zpl',
  'generic-tspl-safe': 'tspl',
  'tspl2-full': 'tspl',
  'generic-epl-raster': 'epl',
  'generic-cpcl-raster': 'cpcl',
  'generic-dpl-raster': 'dpl',
  'generic-sbpl-raster': 'sbpl',
  'windows-driver': 'driver',
};

const COMPATIBLE_PROFILE = RECOMMENDED_PROFILES;

const str = (value: unknown) => (value === undefined || value === null ? '' : String(value));

export function endpointKey(config: PrinterConfig): string {
  if (config.connection === 'tcp') return `tcp:${str(config.ip)}:${config.port || 9100}`;
  if (config.connection === 'serial') return `serial:${str(config.serialPort).toUpperCase()}:${config.baudRate || 9600}`;
  return `spooler:${str(config.driverName)}`;
}

export function languageFamily(protocol: unknown): string {
  if (protocol === 'browser') return 'driver';
  if (protocol === 'image') return 'zpl';
  return str(protocol);
}

export function effectiveProfile(config: PrinterConfig): string {
  const family = languageFamily(config.protocol);
  if (family === 'driver') return 'windows-driver';
  const compatible = COMPATIBLE_PROFILE[family] ?? 'windows-driver';
  const mode = str(config.compatibilityMode) || 'auto';
  if (mode === 'compatible') return compatible;
  if (mode === 'advanced') return family === 'zpl' ? 'zpl-full' : family === 'tspl' ? 'tspl2-full' : compatible;
  const detected = str(config.detectedProfileId);
  if (detected && config.detectedEndpointKey === endpointKey(config) && PROFILE_LANGUAGE[detected] === family) return detected;
  return compatible;
}

/** Fields whose change makes an earlier detection describe another printer. */
export const DETECTION_SENSITIVE = ['connection', 'protocol', 'ip', 'port', 'serialPort', 'baudRate', 'driverName'];

export function withField(config: PrinterConfig, field: string, value: unknown): PrinterConfig {
  const next: PrinterConfig = { ...config, [field]: value };
  if (DETECTION_SENSITIVE.includes(field)) {
    delete next.detectedProfileId;
    delete next.detectedEndpointKey;
    delete next.detectedProfileAt;
  }
  return next;
}

/**
 * The page's one name of each printer connection, on the connection choice and on the card's
 * line alike: TCP/IP, the serial port, and the system's printing (the Windows driver there, the
 * system printer, CUPS, elsewhere).
 */
export function connectionName(connection: unknown, t: (key: string) => string, windows: boolean): string {
  if (connection === 'tcp') return t('settings.tcp');
  if (connection === 'serial') return t('settings.serial');
  return t(windows ? 'settings.protocolWindows' : 'settings.systemPrinter');
}

/** "<connection> · <where>": `name` names the connection, `systemDefault` a system printer left unchosen. */
export function headerEndpoint(config: PrinterConfig, systemDefault: string, name: (connection: unknown) => string): string {
  if (config.connection === 'tcp') return `${name('tcp')} · ${config.ip || '?'}:${config.port || 9100}`;
  if (config.connection === 'serial') return `${name('serial')} · ${config.serialPort || '?'} · ${config.baudRate || 9600}`;
  return `${name('windows_driver')} · ${config.driverName || systemDefault}`;
}

/**
 * The printer card's endpoint line: a system printer with none chosen names no printer, and the
 * card says so in the chip's own words, not "system default" beside a chip that reads not set up.
 */
export function cardEndpoint(config: PrinterConfig, t: (key: string) => string, windows: boolean): string {
  return headerEndpoint(config, t('ws.printerStatus.unconfigured'), (connection) => connectionName(connection, t, windows));
}

/** Whether the page runs on Windows, where printers are driven by its spooler; elsewhere by CUPS. */
export function onWindows(userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): boolean {
  return /Windows/i.test(userAgent);
}

/** A printer language's own name; the bitmap road of ZPL is named by the page in its language. */
export function protocolLabel(protocol: unknown): string {
  return protocol === 'image' ? 'ZPL bitmap' : str(protocol).toUpperCase();
}

export interface DetectionResult {
  detected?: boolean;
  protocol?: string;
  model?: string;
  dpi?: number;
  status?: string;
  /** "each-query", "cannot-prove" or "none": how the printer answered the status queries. */
  statusAnswers?: string | null;
  /** The hold the station's table gives the printer's state ("ribbon_out", …), or null. */
  held?: string | null;
  firmware?: string;
  cached?: boolean;
  source?: string;
  evidence?: string[];
  recommendedProfileId?: string;
  endpointKey?: string;
  detectedAt?: string | number;
}

/** The configuration after a successful detection. */
export function applyDetection(config: PrinterConfig, result: DetectionResult): PrinterConfig {
  const next: PrinterConfig = { ...config };
  if (result.protocol) next.protocol = result.protocol === 'zpl' && config.protocol === 'image' ? 'image' : result.protocol;
  if (typeof result.dpi === 'number') next.dpi = result.dpi;
  if (result.recommendedProfileId && result.endpointKey) {
    next.detectedProfileId = result.recommendedProfileId;
    next.detectedEndpointKey = result.endpointKey;
    next.detectedProfileAt = result.detectedAt;
  }
  return next;
}

export const CAPABILITY_STATUS_KEYS: Record<string, string> = {
  ready: 'settings.capabilityStatusReady',
  printing: 'settings.capabilityStatusPrinting',
  paused: 'settings.capabilityStatusPaused',
  head_open: 'settings.capabilityStatusHeadOpen',
  paper_out: 'settings.capabilityStatusPaperOut',
  ribbon_out: 'settings.capabilityStatusRibbonOut',
  paper_jam: 'settings.capabilityStatusPaperJam',
  error: 'settings.capabilityStatusError',
  unknown: 'settings.capabilityStatusUnknown',
};
