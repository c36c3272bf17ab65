// The print operations the station screens share: one pack with its box close, closing a box by
// hand, the reprint and the counters after a deletion. Each reports failures in the alert.

import { countersAfterClose, closeBoxAndLabel } from './boxClose';
import { printPalletSheet } from './palletSheet';
import { nextBoxNumber } from './labelData';
import { freshCounters } from './productLabels';
import { type PackPrintResult, recordAndPrintPack } from './packPrint';
import type { Counters, JsonObject } from './stationTypes';
import { labelReasonKey, labelTemplateCause } from './labelReason';
import { notePackLabelRefusal } from './unlabelledPacks';
import { errorMessage, type Station } from './useStation';
import type { StationNotice } from './useStationNotices';
import { boxLimit } from './weights';
import { type PrinterRole, ROLE_TITLE_KEYS } from '../shared/printerRoles';

export interface PackOptions {
  manual: boolean;
  /** Runs after the record and before the box is closed (job progress); awaited. */
  afterRecord?: (result: PackPrintResult) => Promise<void>;
  /** The batch of the box barcode (a job's batch), else the screen's batch. */
  boxBatch?: string;
}

/** The operator's text for a role that is not set up: which printer, and where to set it up. */
export function printerNotSetUpText(s: Pick<Station, 't'>, role: PrinterRole): string {
  return s.t('ws.printerNotSetUp', { printer: s.t(ROLE_TITLE_KEYS[role]) });
}

/**
 * Tells the operator what became of the pack's label: the badge follows the outcome, and a label
 * that did not print (after its one second attempt) is said so, with the pack number.
 */
function reportLabel(s: Station, result: PackPrintResult, manual: boolean, refusal: string | null): void {
  const confirmed = () => {
    s.setLabelOutcome('sent');
    s.markPrinted(result.packNumber);
    if (manual) s.showToast(s.t('ws.printSentToast'));
  };
  // The reason in the page's language, the raw cause beneath it.
  const withReason = (text: string, outcome: 'failed' | 'uncertain'): StationNotice =>
    result.reason ? { text, reason: s.t(labelReasonKey(result.reason, outcome)), cause: result.reason } : text;
  const failed = () => {
    s.setLabelOutcome('failed');
    s.setAlert(withReason(s.t('ws.printFailed', { num: result.packNumber }), 'failed'));
  };
  if (refusal !== null) {
    // The printer had no part in it: its chip keeps what the printer itself says.
    s.setLabelOutcome('failed');
    s.setAlert({ text: s.t('ws.labelRefused', { num: result.packNumber }), cause: refusal });
  } else if (result.outcome === 'sent') confirmed();
  else if (result.outcome === 'uncertain') {
    s.setLabelOutcome('uncertain');
    // A printer that holds the label says why; it prints when the printer is ready again.
    const text = result.held ? s.t(`ws.printHeld.${result.held}`, { num: result.packNumber }) : s.t('ws.printUncertain', { num: result.packNumber });
    s.setAlert(result.held ? text : withReason(text, 'uncertain'));
  } else if (!result.retry) failed();
  if (result.retry) {
    void result.retry.then((printed) => {
      s.setPrinterStatus(printed ? 'ready' : 'unreachable');
      if (printed) confirmed();
      else failed();
    });
  }
}

/** Closes the open box when the pack filled it; the counters reset only when it closed. */
async function closeIfFull(s: Station, result: PackPrintResult, options: PackOptions): Promise<Counters> {
  const counters = result.counters;
  const limit = boxLimit(s.product?.close_box_counter);
  if (counters.unitsInBox < limit) return { ...counters, totalUnits: counters.totalUnits + 1 };
  const snapshot = s.snapshot({ counters })!;
  const boxNumber = counters.currentBoxNumber ?? nextBoxNumber(snapshot, snapshot.labels.boxDoc);
  const close = await closeBoxAndLabel(
    s.invoke,
    snapshot,
    { boxId: counters.currentBoxId, boxNumber, boxNet: counters.boxNetWeight, count: counters.unitsInBox, labelCount: limit, batch: options.boxBatch },
    s.boxPrinter,
  );
  if (!close.closed) {
    s.setAlert(`${s.t('ws.errorPrefix')}: ${s.t('ws.boxNotClosed', { num: boxNumber, error: close.error ?? '' })}`);
    return { ...counters, totalUnits: counters.totalUnits + 1 };
  }
  if (close.printerMissing) s.setAlert(printerNotSetUpText(s, 'boxPrinter'));
  if (close.lastLabel) s.setLastLabel(close.lastLabel);
  return countersAfterClose(counters, 1);
}

/** Records and prints one pack at `gross` kg and counts it; false when nothing was recorded. */
export async function printPackAndCount(s: Station, gross: number, options: PackOptions): Promise<boolean> {
  const snapshot = s.snapshot();
  if (!snapshot || !snapshot.labels.packDoc) return false;
  // A pack is recorded only when its label has a printer to go to.
  if (!s.packPrinter) {
    s.setAlert(printerNotSetUpText(s, 'packPrinter'));
    return false;
  }
  // A pack is weighed first: before the screen showed a reading of the scale, or with nothing
  // on it, there is no pack to record.
  if (!s.weighed) {
    s.setAlert(s.t('ws.waitingForReading'));
    return false;
  }
  if (!(gross > 0)) {
    s.setAlert(s.t('ws.grossNotPositive'));
    return false;
  }
  s.setLabelOutcome(null);
  let result: PackPrintResult;
  try {
    result = await recordAndPrintPack(s.invoke, snapshot, gross, s.packPrinter, s.recordKeys);
  } catch (error) {
    if (!options.manual) console.error('[station] automatic print failed:', error);
    s.fail(error);
    return false;
  }
  const refusal = result.refused ? labelTemplateCause(snapshot.product.templates_pack_label, snapshot.product.name, result.reason ?? '') : null;
  reportLabel(s, result, options.manual, refusal);
  s.setLastLabel(refusal === null ? result.lastLabel : { ...result.lastLabel, refused: refusal });
  if (refusal !== null) {
    // The pack is listed with its reason at once, and after a restart.
    void notePackLabelRefusal(s.invoke, result.lastLabel.packId, refusal).then(s.unlabelledChanged);
  }
  s.setCounters(result.counters);
  try {
    await options.afterRecord?.(result);
  } catch (error) {
    s.fail(error);
  }
  s.setCounters(await closeIfFull(s, result, options));
  return true;
}

/** The close button: labels the box when it closed, keeps the counters when it did not. */
export async function closeBoxByHand(s: Station, emptyKey = 'ws.emptyBox'): Promise<void> {
  const snapshot = s.snapshot();
  if (!snapshot) return;
  const { counters } = snapshot;
  if (counters.unitsInBox === 0) {
    s.setAlert(s.t(emptyKey));
    return;
  }
  const boxNumber = counters.currentBoxNumber ?? nextBoxNumber(snapshot, snapshot.labels.boxDoc);
  const close = await closeBoxAndLabel(
    s.invoke,
    snapshot,
    { boxId: counters.currentBoxId, boxNumber, boxNet: counters.boxNetWeight, count: counters.unitsInBox, labelCount: Number(s.product?.close_box_counter ?? 0) || 0 },
    s.boxPrinter,
  );
  if (!close.closed) {
    s.setAlert(`${s.t('ws.errorPrefix')}: ${s.t('ws.boxNotClosed', { num: boxNumber, error: close.error ?? '' })}`);
    return;
  }
  s.setCounters(countersAfterClose(counters));
  if (close.printerMissing) s.setAlert(printerNotSetUpText(s, 'boxPrinter'));
  if (close.lastLabel) s.setLastLabel(close.lastLabel);
  await close.labelPrint;
}

/**
 * What Повтор does with the last label: nothing to repeat, a printer to set up first, a label
 * whose print was not confirmed (it may be on paper already: the operator is asked first), or
 * print at once.
 */
export function reprintStep(s: Pick<Station, 'lastLabel' | 'packPrinter'>): 'no-label' | 'refused' | 'no-printer' | 'ask' | 'print' {
  if (!s.lastLabel) return 'no-label';
  if (s.lastLabel.refused) return 'refused';
  if (!s.packPrinter) return 'no-printer';
  return s.lastLabel.unconfirmed ? 'ask' : 'print';
}

/**
 * The key of a deliberate repeat of a pack's label: "record-repeat:<pack>:<n>", <n> new for every
 * press. A repeat is one more label, never taken for a duplicate, and it still names its pack, so
 * the print queue knows the pack has its label and sends none of its older jobs again.
 */
export function packRepeatKey(packId: number | string, unique: string = repeatNonce()): string {
  return `record-repeat:${String(packId)}:${unique}`;
}

function repeatNonce(): string {
  const words = new Uint32Array(2);
  crypto.getRandomValues(words);
  return `${Date.now().toString(36)}${words[0].toString(36)}${words[1].toString(36)}`;
}

/**
 * Prints the last label again on the pack printer (a deliberate second print); `confirmed` once
 * the operator agreed to repeat a label that may already be on paper. Answers true when a
 * question must be put to the operator first (nothing was printed).
 */
export async function reprintLast(s: Station, noDataKey = 'ws.noReprintData', confirmed = false): Promise<boolean> {
  const step = reprintStep(s);
  if (step === 'no-label') {
    s.setAlert(s.t(noDataKey));
    return false;
  }
  if (step === 'refused') {
    s.setAlert({ text: s.t('ws.repeatRefused'), cause: s.lastLabel!.refused });
    return false;
  }
  if (step === 'no-printer') {
    s.setAlert(printerNotSetUpText(s, 'packPrinter'));
    return false;
  }
  if (step === 'ask' && !confirmed) return true;
  const label = s.lastLabel!;
  const options: JsonObject = {
    labelDoc: label.doc,
    data: label.data,
    printerConfig: s.packPrinter,
    ...(label.packId !== undefined ? { jobIdempotencyKey: packRepeatKey(label.packId) } : {}),
  };
  let printed = false;
  try {
    const outcome = await s.invoke('print-label-outcome', options);
    printed = outcome?.outcome === 'sent';
    if (outcome?.refused) {
      // Refused before the printer: the repeat says why and the printer's chip stays as it is.
      const cause = labelTemplateCause(s.product?.templates_pack_label, s.product?.name, outcome.reason ?? '');
      s.setAlert({ text: s.t('ws.repeatRefused'), cause });
      s.setLastLabel({ ...label, refused: cause });
      return false;
    }
  } catch (error) {
    console.error('[station] reprint failed:', error);
  }
  if (!printed) s.setPrinterStatus('unreachable');
  // The print channel does not tell a refused repeat from an unconfirmed one: a repeat that did
  // not print for sure leaves the label one to ask about.
  s.setLastLabel({ ...label, unconfirmed: !printed });
  return false;
}

/** After a deletion the counters come from the back end again. */
export async function countersAfterDelete(s: Station): Promise<void> {
  try {
    const answer = await s.invoke('get-latest-counters', s.product?.id ?? '');
    if (answer && typeof answer === 'object') s.setCounters(freshCounters(answer));
    else s.setCounters((current) => ({ ...current, currentBoxId: null, currentBoxNumber: null, boxNetWeight: 0 }));
  } catch (error) {
    console.error('[station] get-latest-counters failed:', error);
  }
}

/** Starts the pallet sheet print of the screen's pallet printer. */
export function printPalletOf(s: Station, busyRef: { current: boolean }): Promise<void> {
  return printPalletSheet({
    invoke: s.invoke,
    printerConfig: s.printerSettings,
    selectedProduct: s.product,
    t: s.t,
    setAlert: s.setAlert,
    operatorName: s.operator?.full_name ?? '',
    busyRef,
  });
}

export { errorMessage };
