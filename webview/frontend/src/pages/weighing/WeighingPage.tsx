// The weighing station: a stable reading of a pack records it and prints its label; a full box
// is closed and labelled; boxes are closed by hand, labels reprinted, pallet sheets printed.

import { useState } from 'react';
import { countersAfterDelete, printLoad } from '../../station/stationActions';
import { ProductBar } from '../../station/ui/ProductBar';
import { usePackPrinting } from '../../station/usePackPrinting';
import { PanPackQuestion, StationAlert, StationDialogs, type OpenDialog } from '../../station/ui/StationDialogs';
import { ActionBar, BatchDateBar, CountersPanel, WeightPanel } from '../../station/ui/StationPanels';
import { UnlabelledPacksNotice } from '../../station/ui/UnlabelledPacksNotice';
import { useStation } from '../../station/useStation';

const PRODUCTS = { channel: 'get-products', screen: 'weighing' as const };

export default function WeighingPage({ activePage }: { activePage: string }) {
  const s = useStation({ tab: 'weighing', activePage, products: PRODUCTS, textReadings: 'show', scaleErrors: 'ports' });
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const { printing, run, panQuestion, reason } = usePackPrinting(s, (pan) => printLoad(s, s.weight, pan), true);

  const changeDate = () => (s.counters.unitsInBox > 0 ? s.setAlert(s.t('ws.closeBoxBeforeChange')) : setDialog('date'));
  const canPrint = Boolean(s.product && s.labels.packDoc && s.productDataReady && s.scaleStatus === 'connected') && !printing;

  return (
    <div className="flex min-h-full flex-col gap-3 p-4 short:gap-2 short:p-3 xl:gap-4 xl:p-6" data-testid="weighing-page">
      <header className="flex items-center justify-between gap-4">
        <h1 className="text-2xl font-bold">{s.t('ws.title')}</h1>
        <BatchDateBar s={s} onBatch={() => setDialog('batch')} onDate={changeDate} />
      </header>
      <UnlabelledPacksNotice s={s} />
      <section className="rounded-2xl border border-neutral-200 bg-white p-4 short:p-3 dark:border-neutral-800 dark:bg-neutral-900">
        <ProductBar s={s} />
        {s.productDataReady && !s.labels.packDoc && <p className="mt-2 text-sm text-amber-600">{s.t('ws.noLabel')}</p>}
      </section>
      <div className="grid gap-3 short:gap-2 lg:grid-cols-[2fr_1fr] xl:gap-4">
        <WeightPanel s={s} reason={reason} />
        <CountersPanel s={s} />
      </div>
      {/* The actions stay at the window's foot whatever stands above them (packs without a
          label, a scale loss): a short window scrolls the rest beneath them. */}
      <div data-testid="weighing-actions" className="sticky bottom-0 -mb-4 bg-neutral-50 pb-4 short:-mb-3 short:pb-3 xl:-mb-6 xl:pb-6 dark:bg-neutral-950">
        <ActionBar
          s={s}
          canPrint={canPrint}
          onPrint={() => void run()}
          busy={printing}
          onDelete={() => setDialog('delete')}
        />
      </div>
      <StationDialogs s={s} open={dialog} onClose={() => setDialog(null)} onDeleted={() => void countersAfterDelete(s)} />
      <PanPackQuestion s={s} question={panQuestion} />
      <StationAlert s={s} />
    </div>
  );
}
