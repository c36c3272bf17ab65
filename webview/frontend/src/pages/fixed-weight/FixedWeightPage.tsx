// The fixed-weight station: in scale mode a pack is labelled only within the product's weight
// tolerance; in count mode a run of boxes is recorded and printed at the fixed weight.

import { lazy, Suspense, useRef, useState } from 'react';
import { type CountRunDeps, runCountRun } from '../../station/countRun';
import { BoxElsewhereRefused } from '../../station/packPrint';
import { PRINT_THRESHOLD_KG } from '../../station/scaleReading';
import { countersAfterDelete, errorMessage, printerNotSetUpText, printLoad } from '../../station/stationActions';
import { heldChip } from '../../station/usePrinterState';
import type { StationProduct } from '../../station/stationTypes';
import { fixedWeightKg, toleranceText, toleranceWindow, weightInRange, wholeNumber } from '../../station/tolerance';
import { ProductBar } from '../../station/ui/ProductBar';
import { usePackPrinting } from '../../station/usePackPrinting';
import { PanPackQuestion, StationAlert, StationDialogs, type OpenDialog } from '../../station/ui/StationDialogs';
import { ActionBar, BatchDateBar, CountersPanel, WeightPanel } from '../../station/ui/StationPanels';
import { kg3, netPackWeight } from '../../station/weights';
import { useStation } from '../../station/useStation';
import { DialogPending } from '../../dialogs/openDialogs';

const NumericKeypad = lazy(() => import('../../dialogs/NumericKeypad'));
const PRODUCTS = { channel: 'get-fixed-weight-products', screen: 'fixed_weight' as const };

type Mode = 'scale' | 'count';
type Entry = 'packsPerBox' | 'boxes' | null;

export default function FixedWeightPage({ activePage }: { activePage: string }) {
  const s = useStation({ tab: 'fixedWeight', activePage, products: PRODUCTS, textReadings: 'ignore', scaleErrors: 'plain' });
  const [mode, setMode] = useState<Mode>('scale');
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [entry, setEntry] = useState<Entry>(null);
  const [packsPerBox, setPacksPerBox] = useState('');
  const [boxes, setBoxes] = useState('');
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<{ box: number; pack: number } | null>(null);
  const stopRef = useRef(false);
  const product = s.product as StationProduct | null;
  const inRange = weightInRange(s.weight, product);

  const { printing, run, panQuestion, reason } = usePackPrinting(
    s,
    async (pan) => {
      if (!weightInRange(s.weight, product)) {
        if (pan !== 'automatic') s.setAlert(s.t('fw.printNotAllowed'));
        return null;
      }
      return printLoad(s, s.weight, pan);
    },
    mode === 'scale' && inRange,
    mode === 'scale' && product ? toleranceWindow(product) : null,
  );

  const startRun = async () => {
    if (!product) return s.setAlert(s.t('fw.selectProductFirst'));
    if (!s.labels.packDoc) return s.setAlert(s.t('ws.noLabel'));
    if (!s.packPrinter) return s.setAlert(printerNotSetUpText(s, 'packPrinter'));
    if (s.labels.boxDoc && !s.boxPrinter) return s.setAlert(printerNotSetUpText(s, 'boxPrinter'));
    const perBox = wholeNumber(packsPerBox);
    const boxCount = wholeNumber(boxes);
    if (perBox <= 0) return s.setAlert(s.t('fw.enterPacksPerBox'));
    if (boxCount <= 0) return s.setAlert(s.t('fw.enterTotalBoxes'));
    stopRef.current = false;
    setRunning(true);
    setProgress(null);
    const deps: CountRunDeps = {
      invoke: s.invoke,
      snapshotFor: (counters) => s.snapshot({ counters })!,
      packPrinter: s.packPrinter,
      boxPrinter: s.boxPrinter,
      stopRequested: () => stopRef.current,
      requestStop: () => (stopRef.current = true),
      onProgress: (box, pack) => setProgress({ box, pack }),
      onCounters: () => undefined,
      readCounters: s.readCounters,
      onLastLabel: s.setLastLabel,
      onPrintFailed: (held) => s.packPrinter && s.setPrinterStatus(held ? heldChip(held) : 'unreachable'),
      boxNotClosedText: (num, error, notOpen) => (notOpen ? s.t('ws.boxNotOpen', { num }) : s.t('ws.boxNotClosed', { num, error })),
      ownPrint: (key) => s.store.ownPrints.hold(key),
    };
    try {
      await runCountRun(deps, { fixedKg: fixedWeightKg(product), packsPerBox: perBox, boxes: boxCount, start: s.counters });
      if (!stopRef.current) s.setAlert({ text: s.t('fw.completed'), tone: 'done' });
    } catch (error) {
      if (error instanceof BoxElsewhereRefused) s.setBoxElsewhere(error.box);
      else s.setAlert(`${s.t('ws.errorPrefix')}: ${errorMessage(error)}`);
    } finally {
      setRunning(false);
      // Whatever of the run's labels is still owed is printed or listed now.
      s.unlabelledChanged();
    }
  };

  const perBox = wholeNumber(packsPerBox);
  const boxCount = wholeNumber(boxes);
  const done = progress ? (progress.box - 1) * perBox + progress.pack : 0;
  const canPrint = Boolean(s.product && s.labels.packDoc && s.productDataReady && s.scaleStatus === 'connected' && inRange) && !printing;
  const connected = s.scaleStatus === 'connected';
  // What the next label will state: the net of the load on the scale when packs pass over it
  // (they are recorded at their own weight), the net of the fixed weight in a counted run.
  const snapshot = s.snapshot();
  const labelKg = !snapshot || !product ? null : mode === 'count' ? netPackWeight(fixedWeightKg(product), snapshot) : connected ? netPackWeight(s.weight, snapshot) : null;

  return (
    <div className="flex min-h-full flex-col gap-3 p-4 short:gap-2 short:p-3 xl:gap-4 xl:p-6" data-testid="fixed-weight-page">
      <header className="flex flex-wrap items-center justify-between gap-4 short:gap-2">
        <h1 className="text-2xl font-bold">{s.t('fw.title')}</h1>
        <div className="flex gap-2" role="tablist">
          {(['scale', 'count'] as const).map((value) => (
            <button key={value} type="button" role="tab" aria-selected={mode === value} data-testid={`mode-${value}`} disabled={running} onClick={() => setMode(value)} className={mode === value ? '!bg-emerald-600 text-white' : ''}>
              {s.t(value === 'scale' ? 'fw.modeScale' : 'fw.modeCount')}
            </button>
          ))}
        </div>
        <BatchDateBar s={s} onBatch={() => setDialog('batch')} onDate={() => (s.counters.unitsInBox > 0 ? s.setAlert(s.t('ws.closeBoxBeforeChange')) : setDialog('date'))} />
      </header>
      <section className="rounded-2xl border border-neutral-200 bg-white p-4 short:p-3 dark:border-neutral-800 dark:bg-neutral-900">
        <ProductBar s={s} />
        {product && (
          <p className="mt-2 text-lg font-semibold short:mt-1 short:text-base">
            {s.t(mode === 'count' ? 'fw.labelWeightFixed' : 'fw.labelWeightReading')}:{' '}
            <span data-testid="label-weight" className="font-mono">
              {labelKg === null ? '—' : kg3(labelKg)}
            </span>{' '}
            {s.t('ws.kg')}
          </p>
        )}
        {product && (
          <p className="mt-2 text-sm text-neutral-500 short:mt-0.5 short:text-xs">
            {s.t('fw.fixedWeight')}: {Number(product.fixed_weight_grams ?? 0)} {s.t('products.gram')} · {s.t('fw.minWeight')}: {Number(product.min_weight_grams ?? 0)} {s.t('products.gram')} · {s.t('fw.maxWeight')}: {Number(product.max_weight_grams ?? 0) || '∞'} {s.t('products.gram')}
          </p>
        )}
      </section>
      <div className="grid gap-3 short:gap-2 lg:grid-cols-[2fr_1fr] xl:gap-4">
        {mode === 'scale' ? (
          <WeightPanel s={s} reason={reason}>
            {product && s.weight > PRINT_THRESHOLD_KG && (
              <p data-testid="tolerance" className={`mt-2 rounded-lg px-3 py-1.5 font-semibold ${inRange ? 'bg-emerald-100 text-emerald-800' : 'bg-red-100 text-red-800'}`}>
                {s.t(inRange ? 'fw.weightInRange' : 'fw.weightOutOfRange')} {toleranceText(s.weight, product, s.t('products.gram'))}
              </p>
            )}
          </WeightPanel>
        ) : (
          <section className="flex flex-col gap-4 rounded-2xl border border-neutral-200 bg-white p-5 dark:border-neutral-800 dark:bg-neutral-900">
            <div className="grid grid-cols-2 gap-3">
              <button type="button" data-testid="packs-per-box" disabled={running} onClick={() => setEntry('packsPerBox')}>
                {s.t('fw.packsPerBox')}: <span className="font-mono">{perBox || '—'}</span>
              </button>
              <button type="button" data-testid="total-boxes" disabled={running} onClick={() => setEntry('boxes')}>
                {s.t('fw.totalBoxes')}: <span className="font-mono">{boxCount || '—'}</span>
              </button>
            </div>
            <button type="button" data-testid="run" onClick={() => (running ? (stopRef.current = true) : void startRun())} className={`h-16 text-xl font-bold text-white ${running ? '!bg-red-600' : '!bg-emerald-600'}`}>
              {s.t(running ? 'fw.stop' : 'fw.start')}
            </button>
            {progress && (
              <div data-testid="run-progress">
                <p>
                  {s.t('fw.currentBox')} {progress.box}/{boxCount} • {s.t('fw.currentPack')} {progress.pack}/{perBox}
                </p>
                <div className="mt-2 h-2 overflow-hidden rounded-full bg-neutral-200">
                  <div className="h-full bg-emerald-500" style={{ width: `${(done / Math.max(1, boxCount * perBox)) * 100}%` }} />
                </div>
              </div>
            )}
          </section>
        )}
        <CountersPanel s={s} />
      </div>
      {/* The actions stay at the window's foot whatever stands above them: a short window scrolls
          the rest beneath them, as on the weighing screen. */}
      <div data-testid="fixed-weight-actions" className="sticky bottom-0 -mb-4 bg-neutral-50 pb-4 short:-mb-3 short:pb-3 xl:-mb-6 xl:pb-6 dark:bg-neutral-950">
        <ActionBar
          s={s}
          canPrint={mode === 'scale' && canPrint && !running}
          onPrint={() => void run()}
          busy={printing || running}
          onDelete={() => setDialog('delete')}
        />
      </div>
      {entry && (
        <Suspense fallback={<DialogPending />}>
          <NumericKeypad
            title={s.t(entry === 'packsPerBox' ? 'fw.packsPerBox' : 'fw.totalBoxes')}
            value={entry === 'packsPerBox' ? packsPerBox : boxes}
            onUpdate={entry === 'packsPerBox' ? setPacksPerBox : setBoxes}
            onClose={() => setEntry(null)}
            onConfirm={() => setEntry(null)}
          />
        </Suspense>
      )}
      <StationDialogs s={s} open={dialog} onClose={() => setDialog(null)} onDeleted={() => void countersAfterDelete(s)} />
      <PanPackQuestion s={s} question={panQuestion} />
      <StationAlert s={s} />
    </div>
  );
}
