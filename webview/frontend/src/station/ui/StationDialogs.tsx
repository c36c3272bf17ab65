// The dialogs of a station screen: the alert, the batch keypad, the marking-date
// picker and the delete dialog (each dialog's code loads when it first opens).

import { lazy, Suspense } from 'react';
import { DeleteItemsDialogLoader } from '../../dialogs/DeleteItemsDialogLoader';
import { Modal } from '../../dialogs/Modal';
import { WarningTitle } from '../../shared/ui';
import type { Station } from '../useStation';

const NumericKeypad = lazy(() => import('../../dialogs/NumericKeypad'));
const DatePicker = lazy(() => import('../../dialogs/DatePicker'));

export type OpenDialog = 'batch' | 'date' | 'delete' | null;

export function StationAlert({ s }: { s: Station }) {
  return (
    <>
      {s.alert !== null && (
        <Modal onBackdrop={() => s.setAlert(null)} labelledBy="station-alert-title" className="w-full max-w-md p-6" layer={400}>
          <WarningTitle id="station-alert-title">{s.t('ws.attention')}</WarningTitle>
          <p data-testid="station-alert" className="mb-5 whitespace-pre-line text-neutral-700 dark:text-neutral-300">
            {s.alert}
          </p>
          <button type="button" className="h-12 w-full !bg-emerald-600 font-semibold text-white" onClick={() => s.setAlert(null)}>
            {s.t('ws.ok')}
          </button>
        </Modal>
      )}
    </>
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
    <Suspense fallback={null}>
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
