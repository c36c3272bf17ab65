// The danger zone of the settings: the logs folder and the database reset, which asks for the
// word RESET typed out before it wipes the station's records.

import { AlertTriangle, Database, ScrollText, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../../bridge/errorReport';
import { desktopBridge } from '../../bridge/pageShell';
import { Modal } from '../../dialogs/Modal';
import { useTexts } from '../../i18n/useTexts';
import { inputClass } from './settingsClasses';
import { resetConfirmed } from './settingsRules';

export function DangerZone({ showToast }: { showToast: (text: string) => void }) {
  const { t } = useTexts();
  const [resetOpen, setResetOpen] = useState(false);
  const [resetText, setResetText] = useState('');
  const [resetting, setResetting] = useState(false);

  const runReset = async () => {
    setResetting(true);
    try {
      const reply = await desktopBridge()?.invoke('reset-database');
      if (reply?.success) {
        showToast(t('settings.resetSuccess'));
        window.location.reload();
      } else {
        showToast(reply?.message || t('settings.resetFailed'));
      }
    } catch (error) {
      showToast(`${t('settings.resetFailed')}: ${errorText(error)}`);
    } finally {
      setResetting(false);
    }
  };

  const closeReset = () => {
    if (resetting) return;
    setResetOpen(false);
    setResetText('');
  };

  return (
    <>
      <section className="rounded-2xl border-2 border-red-200 bg-white p-5 dark:border-red-900 dark:bg-neutral-900">
        <h2 className="mb-1 flex items-center gap-2 text-lg font-semibold text-red-600">
          <AlertTriangle size={20} /> {t('settings.dangerZone')}
        </h2>
        <p className="mb-3 text-sm text-neutral-500">{t('settings.resetWarning')}</p>
        <div className="flex flex-wrap gap-2">
          <button type="button" onClick={() => desktopBridge()?.send('open-logs-folder', {})} className="flex min-h-11 items-center gap-2">
            <ScrollText size={16} /> {t('settings.showLogs')}
          </button>
          <button type="button" onClick={() => setResetOpen(true)} className="flex min-h-11 items-center gap-2 !bg-red-600 text-white">
            <Database size={16} /> {t('settings.resetDatabase')}
          </button>
        </div>
      </section>

      {resetOpen && (
        <Modal onBackdrop={closeReset} labelledBy="reset-title" className="w-full max-w-md p-6">
          <h2 id="reset-title" className="mb-2 flex items-center gap-2 text-lg font-semibold text-red-600">
            <Trash2 size={20} /> {t('settings.resetConfirmTitle')}
          </h2>
          <p className="mb-3 text-neutral-600 dark:text-neutral-300">{t('settings.resetConfirmDesc')}</p>
          <input autoFocus value={resetText} placeholder="RESET" onChange={(event) => setResetText(event.target.value)} className={`${inputClass} font-mono`} />
          <p className="mt-1 mb-4 text-xs text-neutral-500">{t('settings.resetTypeHint')}</p>
          <div className="flex gap-2">
            <button type="button" className="h-12 flex-1" onClick={closeReset}>
              {t('common.cancel')}
            </button>
            <button type="button" disabled={!resetConfirmed(resetText) || resetting} className="h-12 flex-1 !bg-red-600 font-semibold text-white" onClick={() => void runReset()}>
              {t('settings.resetConfirmAction')}
            </button>
          </div>
        </Modal>
      )}
    </>
  );
}
