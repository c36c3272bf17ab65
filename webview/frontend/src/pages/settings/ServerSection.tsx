// The settings' station server: its address with a connection test, and the exchange without a
// network (identity file, demo data, update and export files).

import { FileDown, FileUp, FlaskConical, KeyRound, LogOut, Server } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../../bridge/errorReport';
import { desktopBridge } from '../../bridge/pageShell';
import { Modal } from '../../dialogs/Modal';
import { useTexts } from '../../i18n/useTexts';
import { WarningTitle } from '../../shared/ui';
import { inputClass, sectionClass } from './settingsClasses';
import { useDataActions } from './useDataActions';

export interface ServerSectionProps {
  serverIp: string;
  onServerIpChange: (serverIp: string) => void;
  identity: Record<string, unknown> | null;
  isDemo: boolean;
  reload: () => Promise<void>;
  showToast: (text: string) => void;
}

export function ServerSection({ serverIp, onServerIpChange, identity, isDemo, reload, showToast }: ServerSectionProps) {
  const { t } = useTexts();
  const [testingConnection, setTestingConnection] = useState(false);
  const { importIdentity, seedDemo, exitDemo, demoQuestion, answerDemo, importUpdate, exportData } = useDataActions(showToast, reload, identity);

  const testConnection = async () => {
    const address = serverIp.trim();
    if (!address) {
      showToast(t('settings.serverIpRequired'));
      return;
    }
    setTestingConnection(true);
    try {
      const reply = await desktopBridge()?.invoke('sync-data', address);
      showToast(reply ? t('settings.connectionSuccess') : t('settings.connectionFailed'));
    } catch (error) {
      showToast(`${t('settings.connectionFailed')}: ${errorText(error)}`);
    } finally {
      setTestingConnection(false);
    }
  };

  return (
    <section className={sectionClass}>
      <h2 className="mb-3 flex items-center gap-2 text-lg font-semibold">
        <Server size={20} /> {t('sidebar.serverStatus')}
      </h2>
      <label className="mb-1 block text-sm">{t('settings.serverIp')}</label>
      <div className="flex gap-2">
        <input data-testid="server-ip" value={serverIp} placeholder={t('settings.serverIpPlaceholder')} onChange={(event) => onServerIpChange(event.target.value)} className={`${inputClass} font-mono`} />
        <button type="button" disabled={testingConnection || serverIp.trim() === ''} onClick={() => void testConnection()} className="min-h-11 shrink-0">
          {testingConnection ? t('settings.testing') : t('settings.testConnection')}
        </button>
      </div>
      <p className="mt-1 text-xs text-neutral-500">{t('settings.serverIpPlaceholder')}</p>
      <div className="mt-4 mb-2 text-sm font-medium">{t('settings.offlineSync')}</div>
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={() => void importIdentity()} className="flex min-h-11 items-center gap-2">
          <KeyRound size={16} /> {t('settings.importIdentity')}
        </button>
        <button type="button" data-testid="seed-demo" onClick={seedDemo} className="flex min-h-11 items-center gap-2">
          <FlaskConical size={16} /> {t('demo.seedButton')}
        </button>
        {isDemo && (
          <button type="button" data-testid="exit-demo" onClick={exitDemo} className="flex min-h-11 items-center gap-2 text-amber-700">
            <LogOut size={16} /> {t('demo.exitButton')}
          </button>
        )}
        <button type="button" onClick={() => void importUpdate()} className="flex min-h-11 items-center gap-2">
          <FileDown size={16} /> {t('settings.importUpdate')}
        </button>
        <button type="button" onClick={() => void exportData()} className="flex min-h-11 items-center gap-2">
          <FileUp size={16} /> {t('settings.exportData')}
        </button>
      </div>
      <p className="mt-2 text-xs text-neutral-500">{t('demo.seedInline')}</p>
      {demoQuestion && (
        <Modal layer={300} labelledBy="demo-question-title" className="w-full max-w-md p-6" onBackdrop={() => void answerDemo(false)}>
          <div data-testid="demo-question" data-question={demoQuestion.kind}>
            <WarningTitle id="demo-question-title">{demoQuestion.confirm}</WarningTitle>
            <p className="mb-2 text-neutral-700 dark:text-neutral-300">{demoQuestion.text}</p>
            {demoQuestion.hint && <p className="mb-4 text-sm text-neutral-500">{demoQuestion.hint}</p>}
            <div className="mt-4 flex gap-2">
              <button type="button" data-testid="demo-question-cancel" className="min-h-12 flex-1 px-2 leading-tight" onClick={() => void answerDemo(false)}>
                {t('common.cancel')}
              </button>
              <button
                type="button"
                data-testid="demo-question-confirm"
                className="min-h-12 flex-1 !bg-amber-700 px-2 font-semibold leading-tight text-white"
                onClick={() => void answerDemo(true)}
              >
                {demoQuestion.confirm}
              </button>
            </div>
          </div>
        </Modal>
      )}
    </section>
  );
}
