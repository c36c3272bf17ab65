// The argument and reply of every invoke channel, in one place: a screen that calls a channel
// reads the reply through this map instead of casting it at the call. A reply typed `unknown`
// is one whose reader checks it field by field (the readers of configurations and operators);
// the others are the shapes the back end writes for that command.

import type { LogoutReply, Operator } from '../operator/operator';
import type { DetectionResult } from '../pages/settings/printerProfiles';
import type { ScaleConfig } from '../pages/settings/settingsRules';
import type { CheckReply } from '../pages/settings/updatesRules';

/** The station's pan: whether a load lies on it and may be recorded by itself, and its pack. */
export interface PanLoadReply {
  loaded: boolean;
  seenEmpty: boolean;
  beforeStart: boolean;
  mayRecordByItself: boolean;
  pack: { packId: number; number: string } | null;
}

/** The reply of the commands that report an outcome to the operator. */
/** A box the station closed with its own packs: what its label carries. */
export interface ClosedBoxReply {
  boxId: number;
  boxNumber: string;
  packs: number;
  limit: number;
  weightNetto: number;
  weightBrutto: number;
}

export interface ActionReply {
  success?: boolean;
  message?: string;
  // The operator closed a file choice: nothing was done and nothing failed.
  cancelled?: boolean;
}

export interface OperatorList {
  operators?: Operator[];
  lastOperatorUuid?: string | null;
}

export interface SerialPort {
  path: string;
  manufacturer?: string;
}

export interface ScaleProtocol {
  id: string;
  name: string;
  description?: string;
}

export interface SystemPrinter {
  name: string;
  displayName?: string;
}

/** A file written: where it went. */
export interface ExportReply extends ActionReply {
  path?: string;
}

export interface PrintJobImportReply extends ActionReply {
  count?: number;
}

/** `args` is what follows the channel name in the call; `reply` what the promise gives. */
interface Channel<Args extends unknown[], Reply> {
  args: Args;
  reply: Reply;
}
type NoArgs<Reply = unknown> = Channel<[], Reply>;
type Id = string | number;

export interface InvokeChannelMap {
  'updater:get-version': NoArgs;
  'updater:check': NoArgs<CheckReply | null>;
  'updater:download': NoArgs;
  'updater:install': NoArgs;
  'updater:install-offline': NoArgs<ActionReply | null>;
  'updater:list-backups': NoArgs;
  'updater:refresh-server-version': NoArgs;
  'updater:rollback': Channel<[backup: unknown], ActionReply | null>;
  'import-identity-file': NoArgs<ActionReply | null>;
  'offline-import': NoArgs<ActionReply | null>;
  'offline-export': NoArgs<ExportReply | null>;
  'import-print-job-file': NoArgs<PrintJobImportReply | null>;
  'usb-export': NoArgs<ActionReply | null>;
  'usb-import': NoArgs<ActionReply | null>;
  'demo:status': NoArgs<{ isDemo?: boolean } | null>;
  'seed-demo-data': NoArgs<ActionReply | null>;
  'exit-demo': NoArgs<ActionReply | null>;
  'reset-database': NoArgs<ActionReply | null>;
  'get-scale-config': NoArgs<ScaleConfig | null>;
  'get-scale-status': NoArgs;
  /** The status with the reading the scale shows now (null while it has none). */
  'get-scale-reading': NoArgs<{ status?: unknown; reading?: unknown } | null>;
  'get-serial-ports': NoArgs<SerialPort[] | null>;
  'get-protocols': NoArgs<ScaleProtocol[] | null>;
  'get-numbering-config': NoArgs;
  'get-printer-config': NoArgs;
  'get-identity': NoArgs<Record<string, unknown> | null>;
  'get-next-sequence': Channel<[request?: unknown], unknown>;
  'sync-data': Channel<[address: string], unknown>;
  'get-server-status': NoArgs;
  'get-station-info': NoArgs;
  'get-products': Channel<[search: string], unknown>;
  'get-fixed-weight-products': Channel<[search: string], unknown>;
  'chosen-product': Channel<[choice: { screen: string; product?: Id | null; batch?: string }], { product: Id | null; batch?: string } | null>;
  'get-containers': NoArgs;
  'get-label': Channel<[id: unknown], unknown>;
  'get-all-labels': NoArgs;
  'get-barcode-template': Channel<[id: unknown], unknown>;
  'get-printers': NoArgs<SystemPrinter[] | null>;
  'get-print-jobs': NoArgs;
  'update-print-job-progress': Channel<[progress: { jobId: Id; printedQty: number }], unknown>;
  'complete-print-job': Channel<[jobId: Id], unknown>;
  'delete-print-job': Channel<[jobId: Id], unknown>;
  'record-pack': Channel<[record: Record<string, unknown>], Record<string, unknown> | null>;
  /** What the station's pan knows of the load on it; the same payload as the "pan-load" event. */
  'get-pan-load': NoArgs<PanLoadReply | null>;
  /** Where the working screen's automatic print labels a settled load by itself; null for nowhere. */
  'pan-reach': Channel<[request: { reach: { overKg: number; minKg: number | null; maxKg: number | null } | null }], unknown>;
  /** The operator closed the notice of an item the pan saw leave unlabelled. */
  'dismiss-pan-lift': Channel<[id: number], unknown>;
  'get-unlabelled-packs': Channel<[page: { limit: number }], { labels?: unknown[]; total?: number } | null>;
  'get-last-pack-label': Channel<[], { jobId?: string; packId?: Id; packNumber?: string; createdAtMs?: number; uncertain?: boolean; held?: string; failed?: boolean; error?: string; printedLater?: boolean; declined?: boolean } | null>;
  'repeat-stored-label': Channel<[request: { jobId: string }], unknown>;
  /** Повтор of the station's newest pack label, when it is this pack's; one copy per tap. */
  'repeat-pack-label': Channel<[request: { packId: Id }], { repeated?: boolean; alreadySent?: boolean; newest?: { packId: Id; packNumber: string } | null; redraw?: unknown; copy?: boolean } | null>;
  'repeat-box-label': Channel<[request: { boxId: Id }], { repeated?: boolean; alreadySent?: boolean; noJob?: boolean; copy?: boolean } | null>;
  'dismiss-unlabelled-pack': Channel<[packId: Id], unknown>;
  'dismiss-owed-label': Channel<[label: { labelKey: string }], unknown>;
  'note-pack-label-refusal': Channel<[refusal: { packId: number; reason: string } | { boxId: number; reason: string }], unknown>;
  'close-box': Channel<[box: { boxId: Id; weightNetto: number; weightBrutto: number }], { success?: unknown; closedBox?: ClosedBoxReply } | null>;
  'get-latest-counters': Channel<[productId?: unknown], unknown>;
  'get-open-pallet-content': Channel<[nomenclatureId?: Id], unknown>;
  'get-pallet-render-data': Channel<[request: { operator_name: unknown }], unknown>;
  'close-pallet': NoArgs;
  'delete-pack': Channel<[packId: Id], unknown>;
  'delete-box': Channel<[boxId: Id], unknown>;
  'operators:list': NoArgs<OperatorList | null>;
  'session:get': NoArgs;
  'session:set': Channel<[login: { uuid: string; pin: string }], { ok?: boolean; reason?: string } | null>;
  'session:logout': NoArgs<LogoutReply | null>;
  // Served by the front end's own print modules.
  'print-label': Channel<[request: unknown], unknown>;
  /** The same print with its outcome and, when not sent, the reason. */
  'print-label-outcome': Channel<[request: unknown], { outcome?: string; reason?: string; refused?: boolean; held?: string } | null>;
  /** Makes the page's label drawing ready before the first label. */
  'print:prepare': NoArgs<void>;
  'record-and-print': Channel<[request: unknown], unknown>;
  'detect-printer-capabilities': Channel<[config: unknown], DetectionResult | null>;
  'test-print': Channel<[config: unknown], ActionReply | null>;
  'printer:warmup': Channel<[request: unknown], unknown>;
  'printer:warmup-bg': Channel<[request: unknown], unknown>;
}

export type InvokeChannel = keyof InvokeChannelMap;

/** The channels that take nothing and answer with an outcome for the operator. */
export type ActionChannel = {
  [C in InvokeChannel]: InvokeChannelMap[C] extends NoArgs<ActionReply | null> ? C : never;
}[InvokeChannel];
export type ChannelArgs<C extends InvokeChannel> = InvokeChannelMap[C]['args'];
export type ChannelReply<C extends InvokeChannel> = InvokeChannelMap[C]['reply'];
