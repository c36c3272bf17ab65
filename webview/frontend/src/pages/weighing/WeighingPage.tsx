// The weighing station: a stable reading of a pack records it and prints its label; a full box
// is closed and labelled; boxes are closed by hand, labels reprinted, pallet sheets printed.

import { useEffect, useRef, useState } from 'react';
import { PRINT_THRESHOLD_KG } from '../../station/scaleReading';
import { closeBoxByHand, countersAfterDelete, printPackAndCount, printPalletOf, reprintLast } from '../../station/stationActions';
import { ProductBar } from '../../station/ui/ProductBar';
import { StationAlert, StationDialogs, type OpenDialog } from '../../station/ui/StationDialogs';
import { ActionBar, BatchDateBar, CountersPanel, WeightPanel } from '../../station/ui/StationPanels';
import { useStation } from '../../station/useStation';

const PRODUCTS = { channel: 'get-products', storageKey: 'lastSelectedProductId' };

export default function WeighingPage({ activePage }: { activePage: string }) {
  const s = useStation({ tab: 'weighing', activePage, products: PRODUCTS, textReadings: 'show', scaleErrors: 'ports' });
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const printingRef = useRef(false);
  const palletBusy = useRef(false);
  const [printing, setPrinting] = useState(false);

  const print = async (automatic: boolean) => {
    if (printingRef.current) return;
    printingRef.current = true;
    setPrinting(true);
    try {
      await printPackAndCount(s, s.weight, { manual: !automatic });
    } finally {
      printingRef.current = false;
      setPrinting(false);
    }
  };

  useEffect(() => {
    if (!s.ready || !s.autoPrintOnStable || !s.stable || !s.product || !s.labels.packDoc) return;
    if (s.autoPrinted || printingRef.current || !s.active || !(s.weight > PRINT_THRESHOLD_KG)) return;
    s.setAutoPrinted(true);
    void print(true);
    // The check runs again on every stable reading (the counter), not on every state change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [s.stable, s.product, s.labels.packDoc, s.autoPrintOnStable, s.ready, s.stableCount]);

  const changeDate = () => (s.counters.unitsInBox > 0 ? s.setAlert(s.t('ws.closeBoxBeforeChange')) : setDialog('date'));
  const canPrint = Boolean(s.product && s.labels.packDoc && s.scaleStatus === 'connected') && !printing;

  return (
    <div className="flex h-full flex-col gap-4 p-6" data-testid="weighing-page">
      <header className="flex items-center justify-between gap-4">
        <h1 className="text-2xl font-bold">{s.t('ws.title')}</h1>
        <BatchDateBar s={s} onBatch={() => setDialog('batch')} onDate={changeDate} />
      </header>
      <section className="rounded-2xl border border-neutral-200 bg-white p-4 dark:border-neutral-800 dark:bg-neutral-900">
        <ProductBar s={s} />
        {s.product && !s.labels.packDoc && <p className="mt-2 text-sm text-amber-600">{s.t('ws.noLabel')}</p>}
      </section>
      <div className="grid gap-4 lg:grid-cols-[2fr_1fr]">
        <WeightPanel s={s} />
        <CountersPanel s={s} />
      </div>
      <ActionBar
        s={s}
        canPrint={canPrint}
        onPrint={() => void print(false)}
        onCloseBox={() => void closeBoxByHand(s)}
        onReprint={() => void reprintLast(s)}
        onPallet={() => void printPalletOf(s, palletBusy)}
        onDelete={() => setDialog('delete')}
      />
      <StationDialogs s={s} open={dialog} onClose={() => setDialog(null)} onDeleted={() => void countersAfterDelete(s)} />
      <StationAlert s={s} />
    </div>
  );
}
