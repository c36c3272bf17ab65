// The bridge's fixed tables: which screen channel reaches which back-end command, which
// channels the front end serves itself, and which events screens may follow.

/** Invoke channels answered by a back-end command. */
export const INVOKE_CHANNELS: Readonly<Record<string, string>> = Object.freeze({
  'updater:get-version': 'desktop_get_version',
  'updater:check': 'desktop_updater_check',
  'updater:download': 'desktop_updater_download',
  'updater:install': 'desktop_updater_install',
  'updater:install-offline': 'desktop_updater_install_offline',
  'updater:list-backups': 'desktop_updater_list_backups',
  'updater:refresh-server-version': 'desktop_updater_refresh_server_version',
  'updater:rollback': 'desktop_updater_rollback',
  'import-identity-file': 'desktop_import_identity_file',
  'offline-import': 'desktop_offline_import',
  'offline-export': 'desktop_offline_export',
  'import-print-job-file': 'desktop_import_print_job_file',
  'usb-export': 'desktop_usb_export',
  'usb-import': 'desktop_usb_import',
  'demo:status': 'desktop_demo_status',
  'seed-demo-data': 'desktop_seed_demo_data',
  'exit-demo': 'desktop_exit_demo',
  'reset-database': 'desktop_reset_database',
  'get-scale-config': 'desktop_get_scale_config',
  'get-scale-status': 'desktop_get_scale_status',
  'get-scale-reading': 'desktop_get_scale_reading',
  'get-serial-ports': 'desktop_get_serial_ports',
  'get-protocols': 'desktop_get_protocols',
  'get-numbering-config': 'desktop_get_numbering_config',
  'get-printer-config': 'desktop_get_printer_config',
  'get-identity': 'desktop_get_identity',
  'get-next-sequence': 'desktop_get_next_sequence',
  'sync-data': 'desktop_sync_data',
  'get-server-status': 'desktop_get_server_status',
  'get-station-info': 'desktop_get_station_info',
  'get-products': 'desktop_get_products',
  'get-fixed-weight-products': 'desktop_get_fixed_weight_products',
  'chosen-product': 'desktop_chosen_product',
  'get-containers': 'desktop_get_containers',
  'get-label': 'desktop_get_label',
  'get-all-labels': 'desktop_get_all_labels',
  'get-barcode-template': 'desktop_get_barcode_template',
  'get-printers': 'desktop_get_printers',
  'get-print-jobs': 'desktop_get_print_jobs',
  'update-print-job-progress': 'desktop_update_print_job_progress',
  'complete-print-job': 'desktop_complete_print_job',
  'delete-print-job': 'desktop_delete_print_job',
  'record-pack': 'desktop_record_pack',
  'get-pan-load': 'desktop_get_pan_load',
  'pan-reach': 'desktop_pan_reach',
  'dismiss-pan-lift': 'desktop_dismiss_pan_lift',
  'get-unlabelled-packs': 'desktop_get_unlabelled_packs',
  'get-last-pack-label': 'desktop_printer_last_pack_label',
  'repeat-stored-label': 'desktop_printer_repeat_stored_label',
  'repeat-pack-label': 'desktop_printer_repeat_pack_label',
  'dismiss-unlabelled-pack': 'desktop_dismiss_unlabelled_pack',
  'note-pack-label-refusal': 'desktop_note_pack_label_refusal',
  'close-box': 'desktop_close_box',
  'get-latest-counters': 'desktop_get_latest_counters',
  'get-open-pallet-content': 'desktop_get_open_pallet_content',
  'get-pallet-render-data': 'desktop_get_pallet_render_data',
  'close-pallet': 'desktop_close_pallet',
  'delete-pack': 'desktop_delete_pack',
  'delete-box': 'desktop_delete_box',
  'operators:list': 'desktop_list_operators',
  'session:get': 'desktop_session_get',
  'session:set': 'desktop_session_set',
  'session:logout': 'desktop_session_logout',
});

/** Invoke channels served by front-end print modules, loaded on first use. */
export const MODULE_CHANNELS = Object.freeze({
  'print-label': { module: 'webviewPrintOrchestrator', exportName: 'printWebviewLabel' },
  'print-label-outcome': { module: 'webviewPrintOrchestrator', exportName: 'printWebviewLabelOutcome' },
  'print:prepare': { module: 'webviewPrintOrchestrator', exportName: 'prepareWebviewLabelDrawing' },
  'record-and-print': { module: 'webviewUiCompatibility', exportName: 'recordAndPrintWebview' },
  'detect-printer-capabilities': {
    module: 'webviewUiCompatibility',
    exportName: 'detectWebviewPrinterCapabilities',
  },
  'test-print': { module: 'webviewUiCompatibility', exportName: 'testWebviewPrinter' },
  'printer:warmup': {
    module: 'webviewUiCompatibility',
    exportName: 'warmupConfiguredWebviewPrinters',
  },
} as const);

export type ModuleChannel = keyof typeof MODULE_CHANNELS;
export type PrintModuleName = (typeof MODULE_CHANNELS)[ModuleChannel]['module'];

/** Static content is rendered inline by the back-end generator, so warm-up has nothing to do. */
export const WARMUP_BG_CHANNEL = 'printer:warmup-bg';
export const WARMUP_BG_REPLY = Object.freeze({
  ok: true,
  skipped: 'Backend generator renders static content inline',
});

/** Send-only channels: the command's reply never reaches the caller. */
export const SEND_CHANNELS: Readonly<Record<string, { command: string; withPayload: boolean }>> =
  Object.freeze({
    'quit-app': { command: 'desktop_quit_app', withPayload: false },
    'open-logs-folder': { command: 'desktop_open_logs_folder', withPayload: false },
    'log-to-main': { command: 'desktop_log', withPayload: true },
    'connect-scale': { command: 'desktop_connect_scale', withPayload: true },
    'disconnect-scale': { command: 'desktop_disconnect_scale', withPayload: false },
    'save-scale-config': { command: 'desktop_save_scale_config', withPayload: true },
    'save-numbering-config': { command: 'desktop_save_numbering_config', withPayload: true },
    'save-printer-config': { command: 'desktop_save_printer_config', withPayload: true },
    'set-app-mode': { command: 'desktop_set_app_mode', withPayload: true },
    'renderer-ready': { command: 'desktop_renderer_ready', withPayload: false },
  });

/** Events screens follow with `on`. */
export const EVENT_NAMES = Object.freeze([
  'data-updated',
  'sync-complete',
  'server-status-updated',
  'discovery-event',
  'session-changed',
  'print-jobs-updated',
  'printer-config-updated',
  'printer-status-update',
  'printer-durable-job-update',
  'printer-status-answers-lost',
  'scale-reading',
  'scale-status',
  'scale-error',
  'pan-load',
  'production-changed',
  'station-choice',
  'updater:progress',
  'updater:downloaded',
  'updater:error',
] as const);

/** The argument object of a channel call: the payload under `payload`, or nothing at all. */
export function commandArgs(payload: unknown, hasPayload: boolean): Record<string, unknown> {
  return hasPayload ? { payload } : {};
}

export function waitingForBackendText(channel: string): string {
  return `Desktop command '${channel}' is waiting for its Backend backend.`;
}

export function sendWaitingText(channel: string): string {
  return `[WebviewBridge] send channel '${channel}' is waiting for its Backend backend.`;
}
