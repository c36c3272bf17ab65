// The print operations the station screens share: one pack with its box close, closing a box by
// hand, the reprint and the counters after a deletion. Each reports failures in the alert.

import { type BoxCloseResult, boxLabelKey, closeBoxAndLabel, labelClosedBox, repeatBoxLabel } from './boxClose';
import { printPalletSheet } from './palletSheet';
import { nextBoxNumber, nextPackNumber } from './labelData';
import { type BoxElsewhere, BoxElsewhereRefused, type LabelPrintOutcome, type PackPrintResult, PanRefused, printLabelOutcome, ProductChanged, recordAndPrintPack, repeatPackLabel } from './packPrint';
import { isNumberTaken, type PanRefusal, type PanRequest } from './panLoad';
import { noItemWords } from './loadReason';
import { type LastLabel, NO_LABELS, type StationProduct, type StationSnapshot } from './stationTypes';
import { loadProductLabels } from './productLabels';
import { isObject } from '../shared/json';
import { holdText, labelKind, labelName } from './labelName';
import { labelCutShort, labelReasonKey, labelTemplateCause, NO_PRINTER_CAUSE, refusalKind, shownRefusal } from './labelReason';
import { drawOwedLabel } from './owedDrawing';
import { notePackLabelRefusal, type UnlabelledPack } from './unlabelledPacks';
import { errorMessage, type Station } from './useStation';
import { heldChip, isStoppedStatus } from './usePrinterState';
import { netPackWeight } from './weights';
import type { StationNotice } from './useStationNotices';
import { type PrinterRole, ROLE_TITLE_KEYS } from '../shared/printerRoles';

export interface PackOptions {
  manual: boolean;
  /** How the pack of the load on the pan is asked for: by default a press when manual, else by itself. */
  pan?: PanRequest;
  /** The station refused the press because the load has this pack: the operator is to be asked. */
  onHasPack?: (refusal: PanRefusal) => void;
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
 * A box closed with a label due and no box printer set: the operator is told, and the owed label
 * keeps that cause, so the list names it (after a restart too) rather than a page that went away.
 */
async function boxPrinterMissing(s: Station, boxId: number | string | null): Promise<void> {
  s.setAlert(printerNotSetUpText(s, 'boxPrinter'));
  if (boxId !== null) await notePackLabelRefusal(s.invoke, Number(boxId), NO_PRINTER_CAUSE.boxPrinter, 'box');
}

/**
 * Tells the operator what became of the pack's label: the badge follows the outcome, and a label
 * that did not print (after its one second attempt) is said so, with the pack number. The page's
 * own second attempt is awaited: its outcome decides what the label is (a second attempt that the
 * printer may have taken, or holds, is uncertain, never "not printed"), so what Повтор asks never
 * depends on which answer came first. Answers the label as Повтор is to see it.
 */
async function reportLabel(s: Station, result: PackPrintResult, manual: boolean, refusal: string | null): Promise<LastLabel> {
  const confirmed = () => {
    // A printer the chip showed stopped took the label: it is asked what it is now.
    if (isStoppedStatus(s.printerStatus)) void s.askPrinter();
    s.setLabelOutcome('sent');
    s.markPrinted(result.packNumber, 'pack', result.lastLabel.packId);
    if (manual) s.showToast(s.t('ws.printSentToast'));
  };
  // The label named above the text, the reason in the page's language and the raw cause beneath.
  const subject = labelName(result.lastLabel, s.t);
  const failed = (reason: string | undefined) => {
    s.setLabelOutcome('failed');
    s.setAlert(labelNotice(s, subject, s.t('ws.printFailed', { num: result.packNumber }), reason, 'failed'));
    // Nothing of it left the station: the pack is listed with the cause, after a restart too,
    // also when the label never reached the print queue (no job tells it then).
    if (reason) void notePackLabelRefusal(s.invoke, result.lastLabel.packId, reason).then(s.unlabelledChanged);
  };
  const uncertain = (held: string | undefined, reason: string | undefined) => {
    s.setLabelOutcome('uncertain');
    // A printer that holds the label says why; it prints when the printer is ready again.
    if (held) {
      s.setPrinterStatus(heldChip(held));
      s.setAlert({ subject, text: s.t(`ws.printHeld.${held}`, { num: result.packNumber }) });
    } else s.setAlert(labelNotice(s, subject, s.t(labelCutShort(reason) ? 'ws.printPartial' : 'ws.printUncertain', { num: result.packNumber }), reason, 'uncertain'));
  };
  if (refusal !== null) {
    // The printer had no part in it: its chip keeps what the printer itself says.
    s.setLabelOutcome('failed');
    s.setAlert({ subject, text: s.t(refusalKind(refusal) === 'content' ? 'ws.labelContentRefused' : 'ws.labelRefused', { num: result.packNumber }), cause: shownRefusal(refusal, s.t) });
    return { ...result.lastLabel, refused: refusal };
  }
  if (result.outcome === 'sent') confirmed();
  else if (result.outcome === 'uncertain') uncertain(result.held, result.reason);
  else if (!result.retry) failed(result.reason);
  if (!result.retry) return result.lastLabel;
  const second = await result.retry;
  if (second.outcome === 'sent') {
    s.setPrinterStatus('ready');
    confirmed();
    return result.lastLabel;
  }
  if (second.outcome === 'uncertain') {
    uncertain(second.held, second.reason ?? result.reason);
    return { ...result.lastLabel, unconfirmed: true, ...(second.held ? { held: second.held } : {}) };
  }
  printerAfterFailure(s);
  failed(second.reason ?? result.reason);
  return result.lastLabel;
}

/**
 * A label that did not go out: the chip says the printer is out of reach until the printer,
 * asked again now, says what it is. One that took the label and reset, or a system queue that
 * held it, answers its status still, and the chip must not keep calling it unreachable.
 */
function printerAfterFailure(s: Station): void {
  s.setPrinterStatus('unreachable');
  void s.askPrinter();
}

/** An alert about a named label: the text, and the reason in the page's language with its raw cause. */
function labelNotice(s: Pick<Station, 't'>, subject: string, text: string, reason: string | undefined, outcome: 'failed' | 'uncertain'): StationNotice {
  return reason ? { subject, text, reason: s.t(labelReasonKey(reason, outcome)), cause: reason } : { subject, text };
}

/** Why the box did not close, in the page's language: a box no longer open says so, not a raw text. */
function boxNotClosedText(s: Pick<Station, 't'>, boxNumber: string, close: BoxCloseResult): string {
  if (close.notOpen) return s.t('ws.boxNotOpen', { num: boxNumber });
  return `${s.t('ws.errorPrefix')}: ${s.t('ws.boxNotClosed', { num: boxNumber, error: close.error ?? '' })}`;
}

/**
 * Tells what became of a closed box's label, naming it: printed (the last label), held by the
 * printer, maybe on paper, or not sent. Answers whether the box owes no label now (it printed,
 * or the box has none).
 */
async function reportBoxLabel(s: Station, close: BoxCloseResult, product: StationProduct | null = s.product): Promise<boolean> {
  const label = close.lastLabel;
  if (!label || !close.labelPrint) return close.printerMissing !== true;
  s.setLastLabel(label);
  const result = await close.labelPrint;
  const subject = labelName(label, s.t);
  const boxNumber = String(label.data.box_number ?? '');
  if (result.outcome === 'sent') {
    s.markPrinted(boxNumber, 'box');
    return true;
  }
  // Повтор prints this box's label now: the line names it, and says it did not print for sure.
  s.markPrinted(boxNumber, 'box', undefined, result.outcome === 'uncertain' ? 'uncertain' : 'failed');
  if (result.refused) {
    // Refused before the printer (its template, or a value it carries): the printer is not blamed,
    // and Повтор says why rather than trying again.
    const cause = labelTemplateCause(product?.templates_box_label, product?.name, result.reason ?? '');
    s.setLastLabel({ ...label, refused: cause });
    s.setAlert({ subject, text: s.t(refusalKind(cause) === 'content' ? 'ws.boxLabelContentRefused' : 'ws.boxLabelRefused'), cause: shownRefusal(cause, s.t) });
    return false;
  }
  // One the printer may have taken, or holds, is asked about before a repeat; one that never
  // left the station is not.
  if (result.outcome === 'uncertain') s.setLastLabel({ ...label, unconfirmed: true, held: result.held });
  if (result.held) {
    s.setPrinterStatus(heldChip(result.held));
    s.setAlert({ subject, text: s.t('ws.labelHeld', { hold: holdText(result.held, s.t) }) });
    return false;
  }
  const outcome = result.outcome === 'uncertain' ? 'uncertain' : 'failed';
  const text = s.t(outcome === 'failed' ? 'ws.labelFailed' : labelCutShort(result.reason) ? 'ws.labelPartial' : 'ws.labelUncertain');
  s.setAlert(labelNotice(s, subject, text, result.reason, outcome));
  return false;
}

/**
 * Labels the box the pack filled: the station closed it in the transaction that recorded the
 * pack, with the box's own packs, and told only the record that filled it; the label carries
 * the count and weight the station closed it with. Answers whether no box label is owed now.
 */
async function labelIfFilled(s: Station, result: PackPrintResult, options: PackOptions): Promise<boolean> {
  if (!result.closedBox) return true;
  const snapshot = s.snapshot()!;
  const close = labelClosedBox(snapshot, s.invoke, result.closedBox, s.boxPrinter, Number(s.product?.close_box_counter ?? 0) || 0, options.boxBatch);
  if (close.printerMissing) await boxPrinterMissing(s, result.closedBox.boxId);
  return reportBoxLabel(s, close);
}

/**
 * The station recorded nothing: the pan refused the load, or another live pack has the number the
 * screen gave it. The counters are read again either way (another page or window recorded a pack
 * this screen did not count), and the load stays on the pan without a pack: a press records it.
 * The automatic print takes a refusal quietly (the screen says why beside the load); a press
 * refused because the load has its pack is put to the operator as a question.
 */
function notRecorded(s: Station, error: unknown, options: PackOptions, request: PanRequest, number: string): void {
  void s.readCounters();
  if (error instanceof PanRefused) {
    const { reason, pack } = error.refusal;
    if (request === 'automatic') return;
    if (reason === 'has-pack' && pack) options.onHasPack?.(error.refusal);
    else if (reason === 'no-load') s.setAlert(s.t('ws.grossNotPositive'));
    else if (reason === 'load-gone') s.setAlert(s.t('ws.pan.loadGone'));
    else if (reason === 'no-item') {
      const words = noItemWords(error.refusal.netKg ?? 0, error.refusal.floorKg ?? 0, 'press', s.t('ws.pan.decimal'));
      s.setAlert(s.t(words.key, words.values));
    }
    return;
  }
  // Another page took the number: nothing is retried by itself, the press records the load with
  // the next number.
  const values = { num: number };
  if (request === 'automatic') s.setPanNotice({ pan: s.pan, key: 'ws.pan.numberTaken', values });
  else s.setAlert(s.t('ws.pan.numberTaken', values));
}

/** Records and prints one pack at `gross` kg and counts it; false when nothing was recorded. */
export async function printPackAndCount(s: Station, gross: number, options: PackOptions): Promise<boolean> {
  // The load this weight is of, as the pan's answer beside it names it: taken with the weight,
  // before anything is awaited.
  const panTicket = s.pan?.ticket ?? null;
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
  // An empty tray is no pack: with a net of zero or less nothing is recorded.
  if (!(netPackWeight(gross, snapshot) > 0)) {
    s.setAlert(s.t('ws.netNotPositive'));
    return false;
  }
  const request: PanRequest = options.pan ?? (options.manual ? 'press' : 'automatic');
  // The labels this record makes owed (its pack's, the box's it fills) are this page's own
  // print until it ended; unless all of them printed the list is read again then, so any of
  // them left unprinted (an answer lost on its way, a box label that could not go) is printed or
  // listed at once.
  const release = s.store.ownPrints.hold(s.recordKeys.keyFor(gross));
  const press: Press = { owesNothing: false };
  try {
    return await recordPrintAndCount(s, snapshot, gross, request, options, panTicket, press);
  } finally {
    if (!press.owesNothing) s.unlabelledChanged();
    release();
  }
}

/** What a press left owed: nothing once the station recorded nothing, or every label of it printed. */
interface Press {
  owesNothing: boolean;
}

async function recordPrintAndCount(s: Station, snapshot: StationSnapshot, gross: number, request: PanRequest, options: PackOptions, panTicket: number | null, press: Press): Promise<boolean> {
  s.setLabelOutcome(null);
  s.setPanNotice(null);
  let result: PackPrintResult;
  try {
    // The label goes once the printer's warm-up ended; a status question still in flight is the
    // delivery's own (the back end waits for its answer rather than asking again).
    await s.probed();
    // The station has the screen's product as this page shows it before the record is asked.
    await s.choiceSettled();
    result = await recordAndPrintPack(s.invoke, snapshot, gross, s.packPrinter, s.recordKeys, request, panTicket);
  } catch (error) {
    if (error instanceof ProductChanged) {
      // The page shows the station's product from now on; nothing was recorded, the load waits.
      press.owesNothing = true;
      if (snapshot.screen) s.store.choose(snapshot.screen, error.chosen);
      s.setAlert(s.t('ws.productChanged'));
      return false;
    }
    if (error instanceof BoxElsewhereRefused) {
      // One open box at a time: the operator is asked to close that box here, whichever press
      // or automatic print met it, since nothing of this product records until it is closed.
      press.owesNothing = true;
      void s.readCounters();
      s.setBoxElsewhere(error.box);
      return false;
    }
    if (error instanceof PanRefused || isNumberTaken(error)) {
      press.owesNothing = true;
      notRecorded(s, error, options, request, nextPackNumber(snapshot));
      return false;
    }
    if (!options.manual) console.error('[station] automatic print failed:', error);
    s.fail(error);
    return false;
  }
  const refusal = result.refused ? labelTemplateCause(snapshot.product.templates_pack_label, snapshot.product.name, result.reason ?? '') : null;
  if (refusal !== null) {
    // The pack is listed with its reason at once, and after a restart.
    void notePackLabelRefusal(s.invoke, result.lastLabel.packId, refusal).then(s.unlabelledChanged);
  }
  // The counters are the station's, read again after every record (every page hears of it too).
  const counted = s.readCounters();
  s.setLastLabel(await reportLabel(s, result, options.manual, refusal));
  const packLabelled = refusal === null && (result.outcome === 'sent' || (await result.retry)?.outcome === 'sent');
  try {
    await options.afterRecord?.(result);
  } catch (error) {
    s.fail(error);
  }
  const boxLabelled = await labelIfFilled(s, result, options);
  press.owesNothing = packLabelled && boxLabelled;
  await counted;
  if (result.closedBox) await s.readCounters();
  return true;
}

/**
 * The pack of the load on the pan as asked (by itself, by a press, or by a press confirmed):
 * answers the pack the station says the load has when it refused a press for it, else null.
 */
export async function printLoad(s: Station, gross: number, pan: PanRequest, options: Omit<PackOptions, 'manual' | 'pan' | 'onHasPack'> = {}): Promise<PanRefusal | null> {
  let hasPack: PanRefusal | null = null;
  await printPackAndCount(s, gross, { ...options, manual: pan !== 'automatic', pan, onHasPack: (refusal) => (hasPack = refusal) });
  return hasPack;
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
  // The box's label is owed from the close on: this page's own print until it ended.
  const release = counters.currentBoxId === null ? () => undefined : s.store.ownPrints.hold(boxLabelKey(counters.currentBoxId));
  // Unless its label printed, the list is read again once the close ended.
  let owesNothing = false;
  try {
    const close = await closeBoxAndLabel(s.invoke, snapshot, { boxId: counters.currentBoxId, boxNumber, labelCount: Number(s.product?.close_box_counter ?? 0) || 0 }, s.boxPrinter);
    void s.readCounters();
    if (!close.closed) {
      s.setAlert(boxNotClosedText(s, boxNumber, close));
      return;
    }
    if (close.printerMissing) await boxPrinterMissing(s, counters.currentBoxId);
    owesNothing = await reportBoxLabel(s, close);
  } finally {
    if (!owesNothing) s.unlabelledChanged();
    release();
  }
}

/** The catalogue's row of the product of another product's open box, found by its name; null when it has none. */
async function productOfBox(s: Station, box: BoxElsewhere): Promise<StationProduct | null> {
  if (!box.inCatalogue) return null;
  const same = (row: unknown) => isObject(row) && String(row.id) === String(box.productId);
  const known = s.products.find(same);
  if (known) return known;
  try {
    const rows = await s.invoke('get-products', box.productName);
    const found = Array.isArray(rows) ? rows.find(same) : undefined;
    return (found as StationProduct | undefined) ?? null;
  } catch (error) {
    console.error('[station] get-products failed:', error);
    return null;
  }
}

/**
 * The way out of a record refused beside another product's open box: that box is closed here,
 * by the operator's answer, with the count and weight of its own packs and the label of its own
 * product (none when the catalogue no longer has that product: its label cannot be drawn). The
 * screen's product records again at the next press.
 */
export async function closeBoxElsewhere(s: Station, box: BoxElsewhere): Promise<void> {
  const snapshot = s.snapshot();
  if (!snapshot) return;
  const product = await productOfBox(s, box);
  const labels = product ? await loadProductLabels(s.invoke, product) : NO_LABELS;
  const counters = await s.store.readCounters(box.productId);
  const batch = (box.screen ? s.store.get().batches.get(box.screen) : undefined) ?? '';
  const boxSnapshot = { ...snapshot, product: product ?? snapshot.product, labels, counters, batch };
  // The box's label is owed from the close on: this page's own print until it ended.
  const release = s.store.ownPrints.hold(boxLabelKey(box.boxId));
  // Unless its label printed, the list is read again once the close ended.
  let owesNothing = false;
  try {
    const close = await closeBoxAndLabel(s.invoke, boxSnapshot, { boxId: box.boxId, boxNumber: box.boxNumber, labelCount: Number(product?.close_box_counter ?? 0) || 0, batch }, s.boxPrinter);
    void s.readCounters();
    if (!close.closed) {
      s.setAlert(boxNotClosedText(s, box.boxNumber, close));
      return;
    }
    if (!product) {
      s.setAlert(s.t('ws.boxElsewhere.closedWithoutLabel', { num: box.boxNumber }));
      return;
    }
    s.showToast(s.t('ws.boxElsewhere.closed', { num: box.boxNumber }));
    if (close.printerMissing) await boxPrinterMissing(s, box.boxId);
    owesNothing = await reportBoxLabel(s, close, product);
  } finally {
    if (!owesNothing) s.unlabelledChanged();
    release();
  }
}

/** Why Повтор cannot print a refused label: its template, or a value it carries. */
function repeatRefusedText(s: Pick<Station, 't'>, refusal: string): string {
  return s.t(refusalKind(refusal) === 'content' ? 'ws.repeatContentRefused' : 'ws.repeatRefused');
}

/**
 * The question Повтор puts before it prints: the label may be on paper, the printer holds it,
 * the printer that held it has answered ready since (it lets out what it held: the label
 * should have come out), or a later label of its item printed it after it was told unprinted
 * (a further one is a second copy).
 */
export type ReprintQuestion = 'ask' | 'ask-held' | 'ask-released' | 'ask-copy';

/** Whether a step of Повтор is a question to the operator before anything prints. */
export function isReprintQuestion(step: string | null): step is ReprintQuestion {
  return step === 'ask' || step === 'ask-held' || step === 'ask-released' || step === 'ask-copy';
}

/**
 * What Повтор does with the last label: nothing to repeat, a printer to set up first, a label
 * whose print was not confirmed (it may be on paper already: the operator is asked first), a
 * label the printer holds (it prints once the printer is ready, so a repeat is a second copy:
 * asked first too) or held until the chip's printer answered ready (asked as one that should be
 * on paper), a label printed by a later label of its item after it was told unprinted (on paper:
 * a repeat is a second copy, asked first), or print at once. The chip reads ready only on an
 * answer asked after the label was held: the hold set it stopped.
 */
export function reprintStep(s: Pick<Station, 'lastLabel' | 'packPrinter'> & Partial<Pick<Station, 'boxPrinter' | 'printerStatus'>>): 'no-label' | 'refused' | 'no-printer' | ReprintQuestion | 'print' {
  if (!s.lastLabel) return 'no-label';
  if (s.lastLabel.refused) return 'refused';
  // A box label goes to the box printer, as it did at the close.
  if (!(labelKind(s.lastLabel) === 'box' ? s.boxPrinter : s.packPrinter)) return 'no-printer';
  // The chip is the pack printer's: only a pack label's hold is known let out by it.
  if (s.lastLabel.held) return s.printerStatus === 'ready' && labelKind(s.lastLabel) === 'pack' ? 'ask-released' : 'ask-held';
  if (s.lastLabel.unconfirmed) return 'ask';
  return s.lastLabel.printedLater ? 'ask-copy' : 'print';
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
 * the operator agreed to repeat a label that may already be on paper or that the printer holds.
 * Answers the question to put to the operator first (nothing was printed), or null. What became
 * of the repeat is told naming the label, and the label stays one to ask about unless the
 * repeat was confirmed.
 */
export async function reprintLast(s: Station, noDataKey = 'ws.noReprintData', confirmed = false): Promise<ReprintQuestion | null> {
  const step = reprintStep(s);
  if (step === 'no-label') {
    s.setAlert(s.t(noDataKey));
    return null;
  }
  if (step === 'refused') {
    s.setAlert({ subject: labelName(s.lastLabel!, s.t), text: repeatRefusedText(s, s.lastLabel!.refused ?? ''), cause: shownRefusal(s.lastLabel!.refused ?? '', s.t) });
    return null;
  }
  if (step === 'no-printer') {
    s.setAlert(printerNotSetUpText(s, labelKind(s.lastLabel!) === 'box' ? 'boxPrinter' : 'packPrinter'));
    return null;
  }
  if (isReprintQuestion(step) && !confirmed) return step;
  const label = s.lastLabel!;
  await s.probed();
  // A pack or box label is repeated by the station, which knows its label, the printer it went
  // to and what is on its way, and makes one copy for a double tap whatever the page's speed.
  const repeated = labelKind(label) === 'pack' && label.packId !== undefined ? await repeatPackLabel(s.invoke, label.packId) : await repeatBoxLabel(s.invoke, label, s.boxPrinter);
  if (repeated.outcome === 'already-sent') {
    s.showToast(s.t('ws.repeatAlreadySent'));
    return null;
  }
  if (repeated.outcome === 'not-newest') {
    // The page named a label the station no longer names: it shows the station's from now on.
    s.store.refresh();
    s.setAlert(repeated.newest ? s.t('ws.repeatNotNewest', { num: repeated.newest.packNumber }) : s.t('ws.repeatPackGone'));
    return null;
  }
  const subject = labelName(label, s.t);
  let result: LabelPrintOutcome;
  if (repeated.outcome === 'redraw') {
    const redrawn = await redrawForPrinterNow(s, repeated.row, repeated.copy, subject);
    if (!redrawn) return null;
    result = redrawn;
  } else {
    result = repeated;
  }
  if (result.refused) {
    // Refused before the printer: the repeat says why and the printer's chip stays as it is.
    const cause = labelTemplateCause(s.product?.templates_pack_label, s.product?.name, result.reason ?? '');
    s.setAlert({ subject, text: repeatRefusedText(s, cause), cause: shownRefusal(cause, s.t) });
    s.setLastLabel({ ...label, refused: cause });
    return null;
  }
  if (result.outcome === 'sent') {
    // A label the list shows as owed may be the one Повтор just printed.
    s.unlabelledChanged();
    s.setLastLabel({ ...label, unconfirmed: false, held: undefined });
    const kind = labelKind(label);
    s.markPrinted(String(label.data[kind === 'pack' ? 'pack_number' : 'box_number'] ?? ''), kind, label.packId);
    s.showToast(s.t('ws.printSentToast'));
    return null;
  }
  if (result.outcome === 'uncertain') {
    // The repeat may be on paper, or waits in the printer with the label before it.
    s.setLastLabel({ ...label, unconfirmed: true, held: result.held });
    if (result.held) {
      s.setPrinterStatus(heldChip(result.held));
      s.setAlert({ subject, text: s.t('ws.repeatHeld', { hold: holdText(result.held, s.t) }) });
    } else {
      s.setAlert(labelNotice(s, subject, s.t('ws.repeatUncertain'), result.reason, 'uncertain'));
    }
    return null;
  }
  // Nothing of the repeat left the station: the label stays what it was.
  printerAfterFailure(s);
  s.setAlert(labelNotice(s, subject, s.t('ws.repeatFailed'), result.reason, 'failed'));
  return null;
}

/**
 * The pack's label drawn anew from its record for the pack printer as the settings name it now,
 * under the pack's own key, or as a copy under a repeat key of its own; null when the product has
 * no pack label or no pack printer is set (the operator is told which).
 */
async function redrawForPrinterNow(s: Station, row: UnlabelledPack, copy: boolean, subject: string): Promise<LabelPrintOutcome | null> {
  const drawn = await drawOwedLabel(s, row);
  if ('missing' in drawn) {
    s.setAlert(drawn.missing === 'doc' ? { subject, text: s.t('ws.noLabel') } : printerNotSetUpText(s, 'packPrinter'));
    return null;
  }
  return printLabelOutcome(s.invoke, copy ? { ...drawn.request, jobIdempotencyKey: packRepeatKey(row.id) } : drawn.request);
}

/** After a deletion the counters and the newest label come from the station again. */
export async function countersAfterDelete(s: Station): Promise<void> {
  s.store.refresh();
  await s.readCounters();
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
