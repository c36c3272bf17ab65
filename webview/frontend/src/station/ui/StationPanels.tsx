// The panels of a station screen: the weight with its status badges, the counters with the box
// fill, batch and marking date, and the row of actions.

import { Calendar, Layers, Printer, RotateCcw, Trash2, PackageCheck, PackageX, WifiOff, X } from 'lucide-react';
import { type ReactNode, useRef, useState } from 'react';
import { Modal } from '../../dialogs/Modal';
import { useWideRow } from '../../shared/useWideRow';
import { WarningTitle } from '../../shared/ui';
import { closeBoxByHand, isReprintQuestion, printPalletOf, type ReprintQuestion, reprintLast, reprintStep } from '../stationActions';
import { holdText, labelName } from '../labelName';
import { useOnePress } from './useOnePress';
import { dottedDate } from '../markingDates';
import { nextBoxNumber, nextPackNumber } from '../labelData';
import type { Station } from '../useStation';
import { boxLimit, kg3, netPackWeight } from '../weights';
import { autoPrintBadge, type BadgeTone } from '../printBadge';
import { type LoadReason, reasonLine } from '../loadReason';
import { lastPrintedShown, panHoldsPack, shownKg } from '../panLoad';
import { errorMessage } from '../useStation';
import { portErrorText } from '../scaleReading';
import { isStoppedStatus } from '../usePrinterState';

// Every state the chip can be in has its word: before the printer's first answer the chip says it
// is being asked, never the bare caption.
const PRINTER_STATUS_KEYS: Record<string, string> = {
  unknown: 'ws.printerStatus.checking',
  ready: 'ws.printerStatus.ready',
  driver: 'ws.printerStatus.driver',
  unreachable: 'ws.printerStatus.unreachable',
  unconfigured: 'ws.printerStatus.unconfigured',
  'unknown-state': 'ws.printerStatus.unknownState',
  paused: 'ws.printerStatus.paused',
  'paper-out': 'ws.printerStatus.paper-out',
  'head-open': 'ws.printerStatus.head-open',
  'ribbon-out': 'ws.printerStatus.ribbon-out',
  'paper-jam': 'ws.printerStatus.paper-jam',
  'printer-error': 'ws.printerStatus.printer-error',
  'buffer-full': 'ws.printerStatus.buffer-full',
  error: 'ws.printerStatus.error',
};

export function scaleStatusKey(status: string): string {
  if (status === 'connected') return 'ws.scaleStatus.connected';
  if (status === 'connecting' || status === 'reconnecting') return 'ws.scaleStatus.connecting';
  return 'ws.scaleStatus.disconnected';
}

const action = 'flex h-14 short:h-12 min-w-0 items-center justify-center gap-2 !px-4 whitespace-nowrap';
// A short window keeps the badges on one line, so the weight below them stays in sight.
const badge = 'rounded-full px-3 py-1 text-sm font-medium whitespace-nowrap short:px-2 short:py-0.5 short:text-xs';
const TONES: Record<BadgeTone, string> = {
  idle: 'bg-sky-100 text-sky-800',
  ok: 'bg-emerald-100 text-emerald-800',
  warn: 'bg-amber-100 text-amber-900',
  error: 'bg-red-100 text-red-800',
};

/** The scale loss, shown once per disconnection beside the weight; it blocks nothing. */
function ScaleLossNotice({ s }: { s: Station }) {
  if (!s.scaleLoss) return null;
  // Texts are chosen here, so a language switch while the scale is away is followed at once.
  const portText = s.scaleLoss.portTexts ? portErrorText(s.scaleLoss.cause, s.t) : null;
  return (
    <div role="alert" data-testid="scale-lost" className="mb-3 flex items-start gap-3 rounded-xl border border-red-200 bg-red-50 p-3 text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200">
      <WifiOff size={20} className="mt-0.5 shrink-0" />
      <div className="min-w-0 flex-1">
        <p className="font-semibold">{portText ?? s.t('ws.scaleLost')}</p>
        {!portText && (
          <p data-testid="scale-lost-detail" className="text-xs break-words opacity-80">
            {s.t('ws.errorDetail')}: {s.scaleLoss.cause}
          </p>
        )}
      </div>
      <button type="button" aria-label={s.t('ws.ok')} onClick={() => s.setScaleLoss(null)} className="flex h-11 w-11 shrink-0 items-center justify-center !bg-transparent !p-0">
        <X size={18} />
      </button>
    </div>
  );
}

/** A printer known to answer its status that stopped, told once; it blocks nothing. */
function PrinterAnswersLostNotice({ s }: { s: Station }) {
  if (!s.answersLost) return null;
  return (
    <div role="alert" data-testid="printer-answers-lost" className="mb-3 flex items-start gap-3 rounded-xl border border-amber-200 bg-amber-50 p-3 text-amber-900 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-200">
      <Printer size={20} className="mt-0.5 shrink-0" />
      <p className="min-w-0 flex-1 font-semibold">{s.t('ws.printerAnswersLost')}</p>
      <button type="button" aria-label={s.t('ws.ok')} onClick={() => s.setAnswersLost(false)} className="flex h-11 w-11 shrink-0 items-center justify-center !bg-transparent !p-0">
        <X size={18} />
      </button>
    </div>
  );
}

/**
 * Each item the station saw leave the pan without a label where the automatic print would have
 * labelled it (lifted during a take-over, a reload, before the print was armed again): it stays
 * until the operator closes it, on whichever page works then. While this screen's print runs the
 * item may still get its pack from it, and nothing is said yet.
 */
function LiftedUnlabelledNotice({ s, reason }: { s: Station; reason: LoadReason | null }) {
  if (s.panLifted.length === 0 || reason?.kind === 'printing') return null;
  const close = (id: number) => void s.invoke('dismiss-pan-lift', id).catch((error: unknown) => s.setAlert(errorMessage(error)));
  return (
    <>
      {s.panLifted.map((lift) => (
        <div key={lift.id} role="alert" data-testid="pan-lifted" className="mb-3 flex items-start gap-3 rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
          <PackageX size={20} className="mt-0.5 shrink-0" />
          <div className="min-w-0 flex-1">
            <p className="font-semibold">{s.t('ws.pan.liftedUnlabelled', { kg: shownKg(lift.kg, s.t) })}</p>
            <p className="text-sm">{s.t('ws.pan.liftedUnlabelledDetail')}</p>
          </div>
          <button type="button" data-testid="pan-lifted-close" aria-label={s.t('ws.ok')} onClick={() => close(lift.id)} className="flex h-11 w-11 shrink-0 items-center justify-center !bg-transparent !p-0">
            <X size={18} />
          </button>
        </div>
      ))}
    </>
  );
}

/**
 * What the station knows of the load on the pan, where it is not printed by itself, from the
 * screen's one reason: it has had its pack (said always), it was found at the start or at the
 * scale's return, it came without the pan being empty between, its net is nothing, it waits for
 * the printer or a product; or the automatic print found its number taken. It blocks nothing.
 */
function PanNote({ s, automatic, reason }: { s: Station; automatic: boolean; reason: LoadReason | null }) {
  const notice = s.panNotice && s.panNotice.pan === s.pan && s.pan?.loaded ? s.panNotice : null;
  const line = reason && (automatic || reason.kind === 'has-pack') ? reasonLine(reason, s.t('ws.print'), s.t('ws.pan.decimal')) : null;
  const text = notice ? { key: notice.key, values: notice.values } : line;
  if (!text) return null;
  return (
    <p data-testid="pan-note" data-reason={notice ? 'number-taken' : reason?.kind} className="mt-3 rounded-xl border border-sky-200 bg-sky-50 px-3 py-2 font-medium text-sky-900 dark:border-sky-900 dark:bg-sky-950 dark:text-sky-200">
      {s.t(text.key, text.values)}
    </p>
  );
}

export function WeightPanel({ s, reason = null, showAutoPrint = true, children }: { s: Station; reason?: LoadReason | null; showAutoPrint?: boolean; children?: ReactNode }) {
  const connected = s.scaleStatus === 'connected';
  const snapshot = s.snapshot();
  // Without the product's data the tray is unknown: the gross weight shown as net would be a
  // false value (the first reading after a start may settle before the product's data came).
  const net = connected && snapshot ? kg3(netPackWeight(s.weight, snapshot)) : '—';
  const printBadge = autoPrintBadge(panHoldsPack(s.pan, s.lastLabel?.packId), s.labelOutcome, reason);
  return (
    <section className="relative rounded-2xl border border-neutral-200 bg-white p-5 short:p-3 dark:border-neutral-800 dark:bg-neutral-900">
      <ScaleLossNotice s={s} />
      <PrinterAnswersLostNotice s={s} />
      <LiftedUnlabelledNotice s={s} reason={reason} />
      {s.scaleSource === 'simulator' && (
        <p data-testid="scale-simulator" className="mb-3 rounded-xl border border-amber-300 bg-amber-50 p-3 font-medium text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
          {s.t(s.demo ? 'ws.simulatorDemo' : 'ws.simulatorNoAutoPrint')}
        </p>
      )}
      {s.scaleSource === 'none' && (
        <p data-testid="scale-none" className="mb-3 rounded-xl border border-amber-300 bg-amber-50 p-3 font-medium text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
          {s.t('ws.scaleFileDamaged')}
        </p>
      )}
      <div className="mb-3 flex flex-wrap gap-2 short:mb-2 short:gap-1.5">
        <span data-testid="scale-status" className={`${badge} ${connected ? 'bg-emerald-100 text-emerald-800' : 'bg-neutral-200 text-neutral-700'}`}>
          {s.t('ws.scaleShort')}: {s.t(scaleStatusKey(s.scaleStatus))}
        </span>
        <span data-testid="printer-status" className={`${badge} ${['unreachable', 'error'].includes(s.printerStatus) ? 'bg-red-100 text-red-800' : isStoppedStatus(s.printerStatus) ? 'bg-amber-100 text-amber-900' : 'bg-neutral-200 text-neutral-700'}`}>
          {s.t(PRINTER_STATUS_KEYS[s.printerStatus] ?? 'ws.printerStatus')}
        </span>
        {showAutoPrint && s.autoPrintOnStable && (
          <span data-testid="auto-print" data-outcome={s.labelOutcome ?? ''} data-reason={reason?.kind} className={`${badge} ${TONES[printBadge.tone]}`}>
            {s.t(printBadge.key)}
          </span>
        )}
        {s.stable && connected && <span className={`${badge} bg-emerald-600 text-white`}>{s.t('ws.stable')}</span>}
      </div>
      <div className="flex items-end gap-6">
        <div>
          <div className="text-sm text-neutral-500">{s.t('ws.gross')}</div>
          <div data-testid="weight-gross" className="font-mono text-6xl font-bold short:text-5xl">
            {/* A scale that is gone sent no weight: the last one would read as live. */}
            {connected ? s.weightText : '—'}
          </div>
        </div>
        <div>
          <div className="text-sm text-neutral-500">{s.t('ws.net')}</div>
          <div data-testid="weight-net" className="font-mono text-4xl font-semibold text-emerald-700">
            {net} <span className="text-xl">{s.t('ws.kg')}</span>
          </div>
        </div>
      </div>
      <PanNote s={s} automatic={showAutoPrint && s.autoPrintOnStable} reason={reason} />
      {children}
      {/* The toast sits on the weight panel's free corner: never over an action button. */}
      {s.toast !== null && (
        <div role="status" data-testid="station-toast" className="pointer-events-none absolute right-4 bottom-4 max-w-[60%] rounded-xl bg-emerald-600 px-4 py-2 font-medium text-white shadow-xl">
          {s.toast}
        </div>
      )}
    </section>
  );
}

export function CountersPanel({ s, limit }: { s: Station; limit?: number }) {
  // Until the product's counters have come, each value is a dash, never a count of zero.
  const snapshot = s.productDataReady ? s.snapshot() : null;
  const { counters } = s;
  const boxSize = limit ?? boxLimit(s.product?.close_box_counter);
  const bounded = boxSize < 999_999;
  const fill = bounded && snapshot ? Math.min(100, (counters.unitsInBox / boxSize) * 100) : 0;
  const known = (value: string) => (snapshot ? value : '—');
  const rows: Array<[string, string, string]> = [
    ['ws.packNum', snapshot ? nextPackNumber(snapshot) : '—', 'next-pack-number'],
    ['ws.boxNum', snapshot ? (counters.currentBoxNumber ?? nextBoxNumber(snapshot, snapshot.labels.boxDoc)) : '—', 'box-number'],
    ['ws.inBox', known(bounded ? `${counters.unitsInBox} / ${boxSize}` : String(counters.unitsInBox)), 'units-in-box'],
    ['ws.boxesOnPallet', known(String(counters.boxesInPallet)), 'boxes-on-pallet'],
    ['ws.totalUnits', known(String(counters.totalUnits)), 'total-units'],
  ];
  return (
    <section className="rounded-2xl border border-neutral-200 bg-white p-5 short:p-3 dark:border-neutral-800 dark:bg-neutral-900">
      <h2 className="mb-3 font-semibold short:mb-1">{s.t('ws.sessionStats')}</h2>
      <dl className="grid grid-cols-[minmax(0,1fr)_auto] gap-x-4 gap-y-1">
        {rows.map(([key, value, id]) => (
          <div key={key} className="contents">
            <dt className="text-neutral-500">{s.t(key)}</dt>
            <dd data-testid={id} data-one-line className="text-right font-mono font-semibold whitespace-nowrap">
              {value}
            </dd>
          </div>
        ))}
      </dl>
      {bounded && (
        <div className="mt-3 h-2 overflow-hidden rounded-full bg-neutral-200">
          <div className={`h-full ${fill >= 80 ? 'bg-amber-500' : 'bg-emerald-500'}`} style={{ width: `${fill}%` }} />
        </div>
      )}
      {s.lastPrinted && lastPrintedShown(s.pan, s.lastPrinted) && (
        <p data-testid="last-printed" className="mt-3 text-sm text-neutral-500">
          {s.t('ws.lastPrinted')}: {lastPrintedText(s)} · {s.lastPrinted.time}
        </p>
      )}
    </section>
  );
}

/** The label the line names: the one Повтор prints, with a word when it did not print for sure. */
function lastPrintedText(s: Station): string {
  const last = s.lastPrinted!;
  const label = last.kind === 'box' ? s.t('ws.lastPrintedBox', { num: last.pack }) : `№${last.pack}`;
  if (last.notPrinted === 'failed') return s.t('ws.lastPrintedFailed', { label });
  if (last.notPrinted === 'uncertain') return s.t('ws.lastPrintedUncertain', { label });
  return label;
}

export function BatchDateBar({ s, onBatch, onDate, batchText }: { s: Station; onBatch?: () => void; onDate: () => void; batchText?: string }) {
  return (
    <div className="flex flex-wrap gap-3">
      <button type="button" data-testid="batch" disabled={!onBatch} onClick={onBatch} className="flex items-center gap-2">
        <Layers size={18} /> {s.t('ws.batchLabel')}: <span className="font-mono">{(batchText ?? s.batch) || '—'}</span>
      </button>
      <button type="button" data-testid="marking-date" onClick={onDate} className="flex items-center gap-2">
        <Calendar size={18} /> {s.t('ws.dateLabel')}: <span className="font-mono">{dottedDate(s.markingDate)}</span>
      </button>
    </div>
  );
}

export function ActionBar({
  s,
  canPrint,
  onPrint,
  onDelete,
  emptyBoxKey = 'ws.emptyBox',
  noReprintKey = 'ws.noReprintData',
  printLabelKey = 'ws.print',
  busy = false,
}: {
  s: Station;
  canPrint: boolean;
  /** The screen's own pack print runs: its label's outcome is not known yet. */
  busy?: boolean;
  onPrint: () => void;
  onDelete: () => void;
  emptyBoxKey?: string;
  noReprintKey?: string;
  printLabelKey?: string;
}) {
  // The pallet sheet's latch lives as long as the screen's action row.
  const palletBusy = useRef(false);
  // Closing a box and repeating a label share one road: each takes one press while it runs, and
  // neither starts while the screen's pack print runs, so Повтор decides on the outcome of the
  // label it repeats, never on one that is still on its way.
  const { press, busy: roadBusy } = useOnePress();
  const labelRoadBusy = busy || roadBusy('label');
  const onCloseBox = () => !busy && press('label', () => closeBoxByHand(s, emptyBoxKey));
  // A label whose print was not confirmed may be on paper already, and one the printer holds
  // comes out once it is ready: Повтор asks before it prints either again.
  const [question, setQuestion] = useState<ReprintQuestion | null>(null);
  const onReprint = () => !busy && press('label', async () => setQuestion(await reprintLast(s, noReprintKey)));
  const onReprintAnyway = () => {
    setQuestion(null);
    press('label', () => reprintLast(s, noReprintKey, true));
  };
  const onPallet = () => void printPalletOf(s, palletBusy);
  // A press that could print but has no reading of the scale to record says what it waits for;
  // while the screen's pack print runs (the record, the label, and for a first label the
  // printer's answer to its question, seconds for one that never answers) the button says the
  // label is on its way, so the wait is never silent.
  const waiting = canPrint && !s.weighed;
  const asked = question ? s.lastLabel : null;
  // The open question follows the label and its printer: a printer freed meanwhile lets the
  // held label out, and the question says so at once.
  const live = reprintStep(s);
  const shownQuestion: ReprintQuestion | null = question && isReprintQuestion(live) ? live : question;
  // A narrow row gives the print button a line of its own, so no label has to wrap; the row's
  // own width decides, as the print-job screen shares it with the task list.
  const row = useRef<HTMLDivElement>(null);
  const wide = useWideRow(row, 48);
  return (
    <div ref={row}>
      <div className={wide ? 'flex gap-3 short:gap-2' : 'grid grid-cols-[1fr_1fr_1fr_auto] gap-3 short:gap-2'}>
        <button type="button" data-testid="print" data-one-line disabled={!canPrint || waiting} aria-busy={busy} onClick={onPrint} className={`${action} ${wide ? 'flex-1' : 'col-span-4'} h-14 short:h-12 justify-center !bg-emerald-600 text-xl font-bold text-white disabled:opacity-50`}>
          <Printer size={24} className="shrink-0" /> {s.t(busy ? 'ws.labelOnItsWay' : waiting ? 'ws.waitingForReading' : printLabelKey)}
        </button>
        <button type="button" data-testid="close-box" data-one-line disabled={s.counters.unitsInBox === 0 || labelRoadBusy} aria-busy={labelRoadBusy} onClick={onCloseBox} className={`${action} disabled:opacity-50`}>
          <PackageCheck size={20} className="shrink-0" /> {s.t('ws.closeBox')}
        </button>
        <button type="button" data-testid="reprint" data-one-line disabled={labelRoadBusy} aria-busy={labelRoadBusy} onClick={onReprint} className={`${action} disabled:opacity-50`}>
          <RotateCcw size={20} className="shrink-0" /> {s.t('ws.reprintSmall')}
        </button>
        <button type="button" data-testid="pallet-sheet" data-one-line onClick={onPallet} className={action}>
          {s.t('pallet.printSheet')}
        </button>
        <button type="button" data-testid="delete-items" aria-label={s.t('ws.delete')} onClick={onDelete} className={action}>
          <Trash2 size={20} />
        </button>
      </div>
      {shownQuestion && asked && (
        <Modal layer={300} labelledBy="reprint-unconfirmed-title" className="w-full max-w-md p-6" onBackdrop={() => setQuestion(null)}>
          <div data-testid="reprint-unconfirmed" data-question={shownQuestion}>
            <WarningTitle id="reprint-unconfirmed-title">{s.t(shownQuestion === 'ask-held' ? 'ws.reprintHeldTitle' : shownQuestion === 'ask-copy' ? 'ws.reprintPrintedTitle' : 'ws.reprintUnconfirmedTitle')}</WarningTitle>
            <p data-testid="reprint-label" className="mb-2 font-semibold">
              {labelName(asked, s.t)}
            </p>
            <p className="mb-4 text-neutral-700 dark:text-neutral-300">
              {shownQuestion === 'ask-held' && asked.held
                ? s.t('ws.reprintHeldText', { hold: holdText(asked.held, s.t) })
                : s.t(shownQuestion === 'ask-released' ? 'ws.reprintReleasedText' : shownQuestion === 'ask-copy' ? 'ws.reprintPrintedText' : 'ws.reprintUnconfirmedText')}
            </p>
            <div className="flex gap-2">
              <button type="button" data-testid="reprint-cancel" className="min-h-12 flex-1 px-2 leading-tight" onClick={() => setQuestion(null)}>
                {s.t('ws.reprintUnconfirmedCancel')}
              </button>
              <button type="button" data-testid="reprint-anyway" className="min-h-12 flex-1 !bg-amber-700 px-2 font-semibold leading-tight text-white" onClick={onReprintAnyway}>
                {s.t(shownQuestion === 'ask-held' || shownQuestion === 'ask-copy' ? 'ws.reprintHeldConfirm' : 'ws.reprintUnconfirmedConfirm')}
              </button>
            </div>
          </div>
        </Modal>
      )}
    </div>
  );
}
