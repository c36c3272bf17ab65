// Shown over the whole screen of a page that does not work the station: another window of it
// (the station's own, or a browser beside it) records, prints and closes boxes. One button takes
// the work over; the page then loads the station afresh.

import { MonitorSmartphone } from 'lucide-react';
import { useState, useSyncExternalStore } from 'react';
import { workPage } from '../bridge/pageShell';
import type { WorkView } from '../bridge/workPage';
import { useTexts } from '../i18n/useTexts';

export function useWorkView(): WorkView {
  const work = workPage();
  return useSyncExternalStore(work.subscribe, work.view);
}

export function WorkElsewhere({ refused }: { refused: boolean }) {
  const { t } = useTexts();
  const [taking, setTaking] = useState(false);
  const takeOver = () => {
    setTaking(true);
    workPage()
      .takeOver()
      .catch((error) => console.error('[station] the work could not be taken over:', error))
      .finally(() => setTaking(false));
  };
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-neutral-100 p-8 dark:bg-neutral-950" data-testid="work-elsewhere" role="alertdialog" aria-labelledby="work-elsewhere-title">
      <div className="flex max-w-xl flex-col items-center gap-4 rounded-2xl border border-sky-300 bg-white p-8 text-center shadow-sm dark:border-sky-800 dark:bg-neutral-900">
        <MonitorSmartphone className="text-sky-600" size={40} />
        <h1 id="work-elsewhere-title" className="text-2xl font-bold text-neutral-900 dark:text-white">
          {t('work.elsewhereTitle')}
        </h1>
        <p className="text-neutral-700 dark:text-neutral-300">{t('work.elsewhereHint')}</p>
        {refused && (
          <p className="font-semibold text-amber-700 dark:text-amber-400" data-testid="work-refused">
            {t('work.refused')}
          </p>
        )}
        <button type="button" className="h-14 w-full !bg-emerald-600 text-lg font-semibold text-white disabled:opacity-60" data-testid="take-work" disabled={taking} onClick={takeOver}>
          {t('work.takeOver')}
        </button>
      </div>
    </div>
  );
}
