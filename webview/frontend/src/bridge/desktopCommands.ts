// Direct calls of the back-end commands that have no channel (runtime summaries and the durable
// print queue), the subscription to durable job changes, and the raw call of the print path.
// Every command takes its argument under `payload`, as the channel calls do.

import type { ShellTransport } from './shellTransport';

export type DurableState =
  | 'queued'
  | 'rendering'
  | 'sending'
  | 'accepted'
  | 'uncertain'
  | 'failed'
  | 'cancelled';

export interface DesktopCommands {
  contractSummary(): Promise<unknown>;
  networkSummary(): Promise<unknown>;
  ingressSummary(): Promise<unknown>;
  scaleSummary(): Promise<unknown>;
  printerTransportSummary(): Promise<unknown>;
  printerGeneratorSummary(): Promise<unknown>;
  printerDurableSummary(): Promise<unknown>;
  printerDurableJobs(options?: { state?: DurableState; limit?: number }): Promise<unknown>;
  printerRetryDurable(jobId: string): Promise<unknown>;
  /** `declineLabel`: the operator said the job's item stays without a label; its owed label is settled. */
  printerCancelDurable(jobId: string, declineLabel?: boolean): Promise<unknown>;
  printerQueryStatus(config: unknown): Promise<unknown>;
  printerWarmupRaw(config: unknown): Promise<unknown>;
  printerPlanBackend(config: unknown, doc: unknown): Promise<unknown>;
  printerPlanGeneration(config: unknown, doc: unknown, data: unknown): Promise<unknown>;
  printerExportDiagnostic(report: unknown, format?: 'zip' | 'json', path?: string): Promise<unknown>;
  log(message: string): Promise<unknown>;
  openLogsFolder(): Promise<unknown>;
  /** Follows "printer-durable-job-update"; resolves with the function that stops following. */
  subscribeDurableJobUpdates(handler: (payload: unknown) => void): Promise<() => void>;
  /** The print path's call of a command by name with its own argument object. */
  raw(command: string, args: Record<string, unknown>): Promise<unknown>;
}

export function createDesktopCommands(transport: ShellTransport): DesktopCommands {
  const plain = (command: string) => () => transport.call(command, {});
  const withPayload = (command: string, payload: unknown) =>
    transport.call(command, { payload });
  return {
    contractSummary: plain('desktop_contract_summary'),
    networkSummary: plain('desktop_network_summary'),
    ingressSummary: plain('desktop_ingress_summary'),
    scaleSummary: plain('desktop_scale_summary'),
    printerTransportSummary: plain('desktop_printer_transport_summary'),
    printerGeneratorSummary: plain('desktop_printer_generator_summary'),
    printerDurableSummary: plain('desktop_printer_durable_summary'),
    printerDurableJobs: ({ state, limit = 50 } = {}) =>
      withPayload('desktop_printer_durable_jobs', state ? { state, limit } : { limit }),
    printerRetryDurable: (jobId) => withPayload('desktop_printer_retry_durable', { jobId }),
    printerCancelDurable: (jobId, declineLabel) => withPayload('desktop_printer_cancel_durable', declineLabel ? { jobId, declineLabel } : { jobId }),
    printerQueryStatus: (config) => withPayload('desktop_printer_query_status', config),
    printerWarmupRaw: (config) => withPayload('desktop_printer_warmup_raw', config),
    printerPlanBackend: (config, doc) => withPayload('desktop_printer_plan_backend', { config, doc }),
    printerPlanGeneration: (config, doc, data) =>
      withPayload('desktop_printer_plan_generation', { config, doc, data }),
    printerExportDiagnostic: (report, format = 'zip', path) =>
      withPayload(
        'desktop_printer_export_diagnostic',
        path === undefined ? { report, format } : { report, format, path },
      ),
    log: (message) => withPayload('desktop_log', { message }),
    openLogsFolder: plain('desktop_open_logs_folder'),
    subscribeDurableJobUpdates: (handler) =>
      transport.listen('printer-durable-job-update', handler),
    raw: (command, args) => transport.call(command, args),
  };
}
