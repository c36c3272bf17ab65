// The printer diagnostic report handed to the back end for export.

import { PRINTER_ROLES, type PrinterConfig, type PrinterRole } from '../../shared/printerRoles';

export const REPORT_CONFIG_KEYS = [
  'id', 'name', 'active', 'connection', 'protocol', 'compatibilityMode', 'detectedProfileId', 'ip', 'port',
  'serialPort', 'baudRate', 'driverName', 'dpi', 'widthMm', 'heightMm', 'printTarget', 'pageFit', 'darkness',
  'printSpeed', 'gapMm',
] as const;

export interface CalibrationRecord {
  attemptedAt: string;
  widthMm: number;
  heightMm: number;
  durationMs: number;
  success: boolean;
}

export interface RoleCheckResult {
  role: PrinterRole;
  startedAt: string;
  durationMs: number;
  success: boolean;
  errors: string[];
  status?: Record<string, unknown>;
  statusQueryMs?: number;
  backendPlan?: Record<string, unknown>;
  generationPlan?: Record<string, unknown>;
  planningMs?: number;
  calibration?: CalibrationRecord;
}

/** Only the whitelisted keys of a printer configuration go into a report (no secrets, no noise). */
export function whitelistConfig(config: PrinterConfig): Record<string, unknown> {
  const copy: Record<string, unknown> = {};
  for (const key of REPORT_CONFIG_KEYS) if (key in config) copy[key] = config[key];
  return copy;
}

export function roundMs(ms: number): number {
  return Math.max(0, Math.round(ms * 10) / 10);
}

export interface ReportInputs {
  generatedAt: string;
  version: string;
  runtime: string;
  environment: Record<string, unknown>;
  runtimeSummaries: Record<string, unknown>;
  configs: Partial<Record<PrinterRole, PrinterConfig>>;
  results: Partial<Record<PrinterRole, RoleCheckResult>>;
}

export function buildDiagnosticReport(input: ReportInputs) {
  const printers: Record<string, unknown> = {};
  const diagnostics: Record<string, unknown> = {};
  for (const role of PRINTER_ROLES) {
    const config = input.configs[role];
    if (config) printers[role] = whitelistConfig(config);
    const result = input.results[role];
    if (result) diagnostics[role] = result;
  }
  return {
    schemaVersion: 1,
    kind: 'morvenkast-printer-diagnostic',
    generatedAt: input.generatedAt,
    app: { version: input.version, runtime: input.runtime },
    environment: input.environment,
    runtimeSummaries: input.runtimeSummaries,
    printers,
    diagnostics,
  };
}

/** Connection line of a role card. */
export function connectionText(config: PrinterConfig | undefined): string {
  if (!config) return '—';
  const connection = String(config.connection ?? '');
  if (connection === 'tcp' || connection === 'ethernet') return `${config.ip ?? ''}:${config.port ?? 9100}`;
  if (connection === 'serial') return `${config.serialPort ?? ''} · ${config.baudRate ?? 9600}`;
  return config.driverName || connection || '—';
}
