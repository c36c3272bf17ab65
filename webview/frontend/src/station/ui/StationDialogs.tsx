// The dialogs of a station screen: the alert, the question of a record refused beside another
// product's open box, the batch keypad, the marking-date picker and the delete dialog (each
// dialog's code loads when it first opens).

import { CheckCircle2 } from 'lucide-react';
import { lazy, Suspense, useState } from 'react';
import { DeleteItemsDialogLoader } from '../../dialogs/DeleteItemsDialogLoader';
import { Modal } from '../../dialogs/Modal';
import { WarningTitle } from '../../shared/ui';
import { DialogPending } from '../../dialogs/openDialogs';
import { boxElsewhereLines } from '../boxElsewhere';
import { panQuestionText } from '../panLoad';
import { closeBoxElsewhere } from '../stationActions';
import type { PanQuestion } from '../usePackPrinting';
import type { Station } from '../useStation';

const NumericKeypad = lazy(() => import('../../dialogs/NumericKeypad'));
const DatePicker = lazy(() => import('../../dialogs/DatePicker'));

export type OpenDialog = 'batch' | 'date' | 'delete' | null;

/**
 * A record refused beside another product's open box: nothing was recorded. The operator closes
 * that box here (with its packs and its label), or leaves it.
 */
function BoxElsewhereQuestion({ s }: { s: Station }) {
  const [closing, setClosing] = useState(false);
  const box = s.boxElsewhere;
  if (!box) return null;
  const { text, wayOut } = boxElsewhereLines(box, s.t);
  const leave = () => {
    if (!closing) s.setBoxElsewhere(null);
  };
  const close = async () => {
    if (closing) return;
    setClosing(true);
    try {
      await closeBoxElsewhere(s, box);
    } catch (error) {
      s.fail(error);
    } finally {
      setClosing(false);
      s.setBoxElsewhere(null);
    }
  };
  return (
    <Modal layer={300} labelledBy="box-elsewhere-title" className="w-full max-w-md p-6" onBackdrop={leave}>
      <div data-testid="box-elsewhere-question">
        <WarningTitle id="box-elsewhere-title">{s.t('ws.boxElsewhere.title')}</WarningTitle>
        <p data-testid="box-elsewhere-text" className="mb-2 text-neutral-700 dark:text-neutral-300">
          {text}
        </p>
        <p className="mb-4 text-neutral-700 dark:text-neutral-300">{wayOut}</p>
        <div className="flex gap-2">
          <button type="button" data-testid="box-elsewhere-cancel" className="min-h-12 flex-1 px-2 leading-tight" disabled={closing} onClick={leave}>
            {s.t('ws.cancel')}
          </button>
          <button type="button" data-testid="box-elsewhere-close" className="min-h-12 flex-1 !bg-amber-700 px-2 font-semibold leading-tight text-white" disabled={closing} onClick={() => void close()}>
            {s.t('ws.boxElsewhere.close', { num: box.boxNumber })}
          </button>
        </div>
      </div>
    </Modal>
  );
}

export function StationAlert({ s }: { s: Station }) {
  const notice = typeof s.alert === 'string' ? { text: s.alert } : s.alert;
  return (
    <>
      <BoxElsewhereQuestion s={s} />
      {notice && (
        <Modal onBackdrop={() => s.setAlert(null)} labelledBy="station-alert-title" className="w-full max-w-md p-6" layer={400}>
          {notice.tone === 'done' ? (
            <div className="mb-3 flex items-center gap-3">
              <CheckCircle2 className="text-emerald-600" size={26} />
              <h2 id="station-alert-title" className="text-lg font-semibold">
                {s.t('ws.done')}
              </h2>
            </div>
          ) : (
            <WarningTitle id="station-alert-title">{s.t('ws.attention')}</WarningTitle>
          )}
          <p data-testid="station-alert" className="mb-5 whitespace-pre-line text-neutral-700 dark:text-neutral-300">
            {notice.subject ? (
              <span data-testid="station-alert-subject" className="mb-1 block font-semibold">
                {notice.subject}
              </span>
            ) : null}
            {notice.text}
            {notice.reason ? `\n${s.t('ws.printReason', { reason: notice.reason })}` : null}
            {notice.cause ? (
              <span data-testid="station-alert-cause" className="mt-1 block text-xs break-words text-neutral-500">
                {notice.cause}
              </span>
            ) : null}
          </p>
          <button type="button" className="h-12 w-full !bg-emerald-600 font-semibold text-white" onClick={() => s.setAlert(null)}>
            {s.t('ws.ok')}
          </button>
        </Modal>
      )}
    </>
  );
}

/**
 * A press on a load that has its pack: nothing was recorded; the operator records another pack
 * of it, or leaves it.
 */
export function PanPackQuestion({ s, question }: { s: Station; question: PanQuestion | null }) {
  if (!question) return null;
  return (
    <Modal layer={300} labelledBy="pan-pack-title" className="w-full max-w-md p-6" onBackdrop={question.cancel}>
      <div data-testid="pan-pack-question">
        <WarningTitle id="pan-pack-title">{s.t('ws.attention')}</WarningTitle>
        <p data-testid="pan-pack-text" className="mb-4 whitespace-pre-line text-neutral-700 dark:text-neutral-300">
          {panQuestionText(question.pack, question.nowKg, s.t, question)}
        </p>
        <div className="flex gap-2">
          <button type="button" data-testid="pan-pack-cancel" className="min-h-12 flex-1 px-2 leading-tight" onClick={question.cancel}>
            {s.t('ws.pan.cancel')}
          </button>
          <button type="button" data-testid="pan-pack-record" className="min-h-12 flex-1 !bg-amber-700 px-2 font-semibold leading-tight text-white" onClick={question.recordAnother}>
            {s.t('ws.pan.recordAnother')}
          </button>
        </div>
      </div>
    </Modal>
  );
}

export function StationDialogs({
  s,
  open,
  onClose,
  onDeleted,
  dateTitleKey = 'ws.dateModalTitle',
}: {
  s: Station;
  open: OpenDialog;
  onClose: () => void;
  onDeleted: () => void;
  dateTitleKey?: string;
}) {
  return (
    <Suspense fallback={<DialogPending />}>
      {open === 'batch' && <NumericKeypad title={s.t('ws.batchModalTitle')} value={s.batch} onUpdate={s.setBatch} onClose={onClose} onConfirm={onClose} />}
      {open === 'date' && (
        <DatePicker
          title={s.t(dateTitleKey)}
          value={s.markingDate}
          onUpdate={(date) => {
            s.setMarkingDate(date);
            onClose();
          }}
          onClose={onClose}
        />
      )}
      <DeleteItemsDialogLoader isOpen={open === 'delete'} onClose={onClose} onDeleted={onDeleted} nomenclatureId={s.product?.id ?? null} />
    </Suspense>
  );
}
