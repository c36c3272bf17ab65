// The print-job station: the operator picks a production task; each print weighs, records and
// labels one pack and adds it to the task's progress in the database.

import { ArrowLeft, FileDown, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { desktopBridge } from '../../bridge/pageShell';
import { Modal } from '../../dialogs/Modal';
import { localDate, today } from '../../station/markingDates';
import { isCompleted, jobProgress, nextProgress, type PrintJob, quantityText } from '../../station/printJobs';
import { PRINT_THRESHOLD_KG } from '../../station/scaleReading';
import { countersAfterDelete, errorMessage, printLoad } from '../../station/stationActions';
import type { PanRequest } from '../../station/panLoad';
import type { StationProduct } from '../../station/stationTypes';
import { fixedWeightKg, weightInRange } from '../../station/tolerance';
import { PanPackQuestion, StationAlert, StationDialogs, type OpenDialog } from '../../station/ui/StationDialogs';
import { ActionBar, BatchDateBar, CountersPanel, WeightPanel } from '../../station/ui/StationPanels';
import { usePackPrinting } from '../../station/usePackPrinting';
import { useStation } from '../../station/useStation';
import { importRefusalText } from '../../shared/stickRefusal';

export default function PrintJobPage({ activePage }: { activePage: string }) {
  const s = useStation({ tab: 'printJob', activePage, products: null, textReadings: 'show', scaleErrors: 'none' });
  const [jobs, setJobs] = useState<PrintJob[]>([]);
  const [listTab, setListTab] = useState<'active' | 'completed'>('active');
  const [job, setJob] = useState<PrintJob | null>(null);
  const [confirmJob, setConfirmJob] = useState<PrintJob | null>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const progressBase = useRef(0);

  const { invoke } = s;
  const loadJobs = useCallback(async () => {
    try {
      const list = await invoke('get-print-jobs');
      if (Array.isArray(list)) setJobs(list as PrintJob[]);
    } catch (error) {
      console.error('[printJob] get-print-jobs failed:', error);
    }
  }, [invoke]);

  useEffect(() => {
    void loadJobs();
    const bridge = desktopBridge();
    if (!bridge) return;
    const offs = [bridge.on('print-jobs-updated', () => void loadJobs()), bridge.on('data-updated', () => void loadJobs())];
    return () => offs.forEach((off) => off());
  }, [loadJobs]);

  const leaveJob = () => {
    setJob(null);
    s.setProductState(null);
    s.setBatch('');
  };

  const choose = async (chosen: PrintJob) => {
    if (isCompleted(chosen)) return;
    if (s.counters.unitsInBox > 0 && job && job.job_id !== chosen.job_id) {
      s.setAlert(s.t('ws.closeBoxBeforeChange'));
      return;
    }
    setJob(chosen);
    progressBase.current = Number(chosen.printed_qty ?? 0) || 0;
    s.setMarkingDate(localDate(chosen.marking_date) ?? today());
    s.setBatch(chosen.batch_number ?? '');
    let product: StationProduct | null = null;
    try {
      const rows = await s.invoke('get-products', chosen.nomenclature_article || chosen.nomenclature_name || '');
      if (Array.isArray(rows) && rows.length > 0) {
        product = ((rows as StationProduct[]).find((row) => row.id === chosen.nomenclature_id) ?? rows[0]) as StationProduct;
      }
    } catch (error) {
      console.error('[printJob] get-products failed:', error);
    }
    s.setProductState(product);
  };

  const printPack = async (pan: PanRequest) => {
    if (!job || !s.product || !s.labels.packDoc) return null;
    if (!(s.weight > PRINT_THRESHOLD_KG)) {
      s.setAlert(s.t('pj.putOnScale'));
      return null;
    }
    let weight = s.weight;
    if (job.quantity_unit !== 'kg' && s.product.is_fixed_weight) {
      if (!weightInRange(s.weight, s.product)) {
        s.setAlert(s.t('fw.printNotAllowed'));
        return null;
      }
      weight = fixedWeightKg(s.product);
    }
    const hasPack = await printLoad(s, weight, pan, {
      boxBatch: job.batch_number ?? '',
      afterRecord: async (result) => {
        progressBase.current = nextProgress(progressBase.current, job, result.netWeight);
        await s.invoke('update-print-job-progress', { jobId: job.job_id, printedQty: progressBase.current });
      },
    });
    await loadJobs();
    return hasPack;
  };
  const { printing, run, panQuestion, reason } = usePackPrinting(s, printPack, false, null);

  const complete = async (target: PrintJob) => {
    setConfirmJob(null);
    try {
      await s.invoke('complete-print-job', target.job_id);
      if (job?.job_id === target.job_id) leaveJob();
    } catch (error) {
      s.setAlert(`${s.t('ws.errorPrefix')}: ${errorMessage(error)}`);
    }
    await loadJobs();
  };

  const remove = async (target: PrintJob) => {
    try {
      await s.invoke('delete-print-job', target.job_id);
      if (job?.job_id === target.job_id) leaveJob();
    } catch (error) {
      console.error('[printJob] delete-print-job failed:', error);
    }
    await loadJobs();
  };

  const importFile = async () => {
    try {
      const reply = await s.invoke('import-print-job-file');
      if (reply?.success === true) {
        s.showToast(s.t('pj.importSuccess', { count: reply.count ?? 0 }));
        await loadJobs();
      } else if (reply?.cancelled !== true) {
        s.setAlert(`${s.t('ws.errorPrefix')}: ${importRefusalText(reply?.message ?? '', s.t)}`);
      }
    } catch (error) {
      s.setAlert(`${s.t('ws.errorPrefix')}: ${errorMessage(error)}`);
    }
  };

  const active = jobs.filter((entry) => !isCompleted(entry));
  const completed = jobs.filter(isCompleted);
  const listed = listTab === 'active' ? active : completed;
  const canPrint = Boolean(job && s.labels.packDoc && s.productDataReady && s.scaleStatus === 'connected') && !printing;

  return (
    <div className="flex h-full gap-4 p-4 lg:p-6" data-testid="print-job-page">
      {/* With a task open the list steps aside on all but the widest screens: the working panel needs the width. */}
      <aside className={`${job ? 'hidden 2xl:flex' : 'flex'} w-96 shrink-0 flex-col gap-3`}>
        <h1 className="text-2xl font-bold">{s.t('pj.title')}</h1>
        <button type="button" data-testid="import-jobs" onClick={() => void importFile()} className="flex items-center gap-2">
          <FileDown size={18} /> {s.t('pj.importFile')}
        </button>
        <div className="flex gap-2" role="tablist">
          {(['active', 'completed'] as const).map((value) => (
            <button key={value} type="button" role="tab" aria-selected={listTab === value} onClick={() => setListTab(value)} className={listTab === value ? '!bg-emerald-600 text-white' : ''}>
              {s.t(`pj.tab.${value}`)} ({value === 'active' ? active.length : completed.length})
            </button>
          ))}
        </div>
        <ul className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto" data-testid="job-list">
          {listed.length === 0 && (
            <li className="p-6 text-center text-neutral-500">
              {listTab === 'active' ? (
                <>
                  <p>{s.t('pj.noJobs')}</p>
                  <p className="text-sm">{s.t('pj.noJobsHint')}</p>
                </>
              ) : (
                s.t('pj.noCompleted')
              )}
            </li>
          )}
          {listed.map((entry) => (
            <li key={entry.job_id} data-testid={`job-${entry.job_id}`} className={`rounded-xl border p-3 ${job?.job_id === entry.job_id ? 'border-emerald-500' : 'border-neutral-200 dark:border-neutral-800'}`}>
              <button type="button" className="w-full !bg-transparent !p-0 text-left" onClick={() => void choose(entry)} disabled={isCompleted(entry)}>
                <span className="block font-semibold">{entry.nomenclature_name}</span>
                <span className="block text-sm text-neutral-500">
                  {entry.nomenclature_article} · {s.t('pj.batch')}: {entry.batch_number || '—'} · ID: {entry.job_id}
                </span>
                <span className="block text-sm">
                  {s.t(`pj.status.${entry.status ?? 'pending'}`)} · {quantityText(entry.printed_qty, entry, s.t)} / {quantityText(entry.quantity, entry, s.t)}
                </span>
              </button>
              {isCompleted(entry) ? (
                <div className="mt-2 flex items-center justify-between text-sm text-neutral-500">
                  <span>{entry.completed_at}</span>
                  <button type="button" aria-label={s.t('ws.delete')} data-testid={`delete-job-${entry.job_id}`} onClick={() => void remove(entry)}>
                    <Trash2 size={16} />
                  </button>
                </div>
              ) : (
                <div className="mt-2 h-2 overflow-hidden rounded-full bg-neutral-200">
                  <div className="h-full bg-emerald-500" style={{ width: `${jobProgress(entry)}%` }} />
                </div>
              )}
            </li>
          ))}
        </ul>
      </aside>
      <main className="flex min-w-0 flex-1 flex-col gap-4">
        {!job ? (
          <p className="m-auto text-neutral-500" data-testid="select-job">
            {s.t('pj.selectJob')}
          </p>
        ) : (
          <>
            <header className="flex flex-wrap items-center justify-between gap-3">
              <button type="button" data-testid="back-to-jobs" onClick={() => (s.counters.unitsInBox > 0 ? s.setAlert(s.t('ws.closeBoxBeforeChange')) : leaveJob())} className="flex items-center gap-2">
                <ArrowLeft size={18} /> {s.t('pj.backToJobs')}
              </button>
              <div>
                <span className="text-sm text-neutral-500">{s.t('pj.activeJob')}: </span>
                <span className="font-semibold">{job.nomenclature_name}</span>
              </div>
              <BatchDateBar s={s} onDate={() => setDialog('date')} />
              <button type="button" data-testid="complete-job" onClick={() => setConfirmJob(job)}>
                {s.t('pj.complete')}
              </button>
            </header>
            {s.productDataReady && !s.labels.packDoc && <p className="text-sm text-amber-600">{s.t('ws.noLabel')}</p>}
            <div className="grid gap-4 lg:grid-cols-[2fr_1fr]">
              <WeightPanel s={s} reason={reason} showAutoPrint={false} />
              <CountersPanel s={s} />
            </div>
            <ActionBar
              s={s}
              canPrint={canPrint}
              onPrint={() => void run()}
              busy={printing}
              onDelete={() => setDialog('delete')}
              emptyBoxKey="pj.emptyBox"
              noReprintKey="pj.noReprintData"
            />
          </>
        )}
      </main>
      {confirmJob && (
        <Modal onBackdrop={() => setConfirmJob(null)} className="w-full max-w-sm p-6">
          <p className="mb-5 text-lg font-semibold">{s.t('pj.completeConfirm')}</p>
          <div className="flex gap-3">
            <button type="button" className="h-12 flex-1" onClick={() => setConfirmJob(null)}>
              {s.t('ws.cancel')}
            </button>
            <button type="button" data-testid="confirm-complete" className="h-12 flex-1 !bg-emerald-600 text-white" onClick={() => void complete(confirmJob)}>
              {s.t('pj.complete')}
            </button>
          </div>
        </Modal>
      )}
      <StationDialogs s={s} open={dialog} onClose={() => setDialog(null)} onDeleted={() => void countersAfterDelete(s)} dateTitleKey="pj.labelingDate" />
      <PanPackQuestion s={s} question={panQuestion} />
      <StationAlert s={s} />
    </div>
  );
}
