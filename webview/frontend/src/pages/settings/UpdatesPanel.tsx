// Updates and backups: check, download and install the program update, install from a USB
// installer, and choose a backup to restore at the next start.

import { Download, HardDriveDownload, Loader2, RefreshCw, RotateCcw, Search, Usb } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { desktopBridge } from '../../bridge/pageShell';
import { errorText } from '../../bridge/errorReport';
import { useTexts } from '../../i18n/useTexts';
import { refusalLines } from './updateRefusals';
import { formatBackupSize, formatBackupTime, statusAfterCheck, type CheckReply, type UpdateStatus } from './updatesRules';

interface BackupInfo {
  id: string;
  version: string;
  createdAt: string;
  path?: string;
  sizeBytes: number;
}

export function UpdatesPanel() {
  const { t } = useTexts();
  const [version, setVersion] = useState('...');
  const [status, setStatus] = useState<UpdateStatus>('idle');
  const [check, setCheck] = useState<CheckReply | null>(null);
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState('');
  const [backups, setBackups] = useState<BackupInfo[]>([]);
  const [backupsLoading, setBackupsLoading] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);
  const [rollingBack, setRollingBack] = useState(false);
  const [rollbackMessage, setRollbackMessage] = useState('');

  const fail = (text: string) => {
    setStatus('error');
    setError(text);
  };

  const loadBackups = useCallback(async () => {
    setBackupsLoading(true);
    try {
      const reply = await desktopBridge()?.invoke('updater:list-backups');
      setBackups(Array.isArray(reply) ? (reply as BackupInfo[]) : []);
    } catch {
      setBackups([]);
    } finally {
      setBackupsLoading(false);
    }
  }, []);

  useEffect(() => {
    const bridge = desktopBridge();
    bridge
      ?.invoke('updater:get-version')
      .then((value) => typeof value === 'string' && setVersion(value))
      .catch(() => {});
    void loadBackups();
    const offs = [
      bridge?.on('updater:progress', (payload) => setPercent(Math.round(Number((payload as { percent?: number })?.percent ?? 0)))),
      bridge?.on('updater:downloaded', () => setStatus('ready')),
      bridge?.on('updater:error', (payload) => fail(String((payload as { message?: unknown })?.message ?? ''))),
    ];
    return () => offs.forEach((off) => off?.());
  }, [loadBackups]);

  const runCheck = async () => {
    setStatus('checking');
    try {
      const reply = await desktopBridge()?.invoke('updater:check');
      setCheck(reply ?? null);
      setStatus(statusAfterCheck(reply));
    } catch (failure) {
      fail(errorText(failure) || t('updates.checkError'));
    }
  };

  const runDownload = async () => {
    setStatus('downloading');
    setPercent(0);
    try {
      await desktopBridge()?.invoke('updater:download');
    } catch (failure) {
      fail(errorText(failure) || t('updates.downloadError'));
    }
  };

  const runInstall = async () => {
    try {
      await desktopBridge()?.invoke('updater:install');
    } catch (failure) {
      // A refused install leaves no pending update behind: the operator must check again.
      fail(errorText(failure));
    }
  };

  const runInstallOffline = async () => {
    try {
      const reply = await desktopBridge()?.invoke('updater:install-offline');
      // A closed file choice is the operator's own answer, not a failure.
      if (reply && reply.success === false && reply.cancelled !== true) fail(reply.message ?? '');
    } catch (failure) {
      fail(errorText(failure));
    }
  };

  const runRollback = async () => {
    if (!chosen) return;
    setRollingBack(true);
    try {
      const reply = await desktopBridge()?.invoke('updater:rollback', chosen);
      setRollbackMessage(reply?.message ?? '');
      if (reply?.success) await loadBackups();
    } catch (failure) {
      setRollbackMessage(errorText(failure));
    } finally {
      setRollingBack(false);
    }
  };

  // Worked out at each render, so the refusal follows a change of language.
  const refusal = refusalLines(error, t);
  const statusLine: Record<UpdateStatus, string> = {
    idle: t('updates.idlePrompt'),
    checking: t('updates.checking'),
    'up-to-date': t('updates.upToDate'),
    available: `${t('updates.available')} ${check?.version ?? ''}`,
    incompatible: t('updates.incompatible'),
    downloading: `${t('updates.downloading')} ${percent}%`,
    ready: t('updates.ready'),
    // A refusal of a known kind says itself what was refused; other words come after "Error".
    error: refusal.cause ? refusal.text : `${t('updates.errorPrefix')}: ${refusal.text}`,
  };

  return (
    <section className="rounded-2xl border border-neutral-200 bg-white p-5 dark:border-neutral-800 dark:bg-neutral-900" data-testid="updates-panel">
      <div className="mb-3 flex flex-wrap items-baseline justify-between gap-2">
        <h2 className="flex items-center gap-2 text-lg font-semibold">
          <HardDriveDownload size={20} /> {t('updates.title')}
        </h2>
        <span className="text-sm text-neutral-500">
          {t('updates.currentVersion')}: <span className="font-mono">v{version}</span>
        </span>
      </div>
      <p data-testid="update-status" className={`mb-3 ${status === 'error' ? 'text-red-600' : status === 'incompatible' ? 'text-amber-600' : 'text-neutral-600 dark:text-neutral-300'}`}>
        {statusLine[status]}
      </p>
      {status === 'error' && refusal.cause && (
        <p data-testid="update-error-cause" className="-mt-2 mb-3 break-words font-mono text-xs text-neutral-500">
          {refusal.cause}
        </p>
      )}
      {status === 'incompatible' && check?.compatibilityReason && <p className="mb-3 text-sm text-amber-700">{check.compatibilityReason}</p>}
      {status === 'downloading' && (
        <div className="mb-3 h-2 overflow-hidden rounded-full bg-neutral-200 dark:bg-neutral-800">
          <div className="h-full bg-emerald-500 transition-[width]" style={{ width: `${percent}%` }} />
        </div>
      )}
      <div className="mb-5 flex flex-wrap gap-2">
        <button type="button" disabled={status === 'checking' || status === 'downloading'} onClick={() => void runCheck()} className="flex min-h-11 items-center gap-2">
          {status === 'checking' ? <Loader2 size={18} className="animate-spin" /> : <Search size={18} />} {t('updates.checkNow')}
        </button>
        {status === 'available' && (
          <button type="button" onClick={() => void runDownload()} className="flex min-h-11 items-center gap-2 !bg-emerald-600 text-white">
            <Download size={18} /> {t('updates.download')} v{check?.version}
          </button>
        )}
        {status === 'ready' && (
          <button type="button" onClick={() => void runInstall()} className="flex min-h-11 items-center gap-2 !bg-emerald-600 text-white">
            <RefreshCw size={18} /> {t('updates.install')}
          </button>
        )}
        <button type="button" onClick={() => void runInstallOffline()} className="flex min-h-11 items-center gap-2">
          <Usb size={18} /> {t('updates.installOffline')}
        </button>
      </div>
      <div className="mb-2 flex items-center justify-between">
        <h3 className="font-semibold">{t('updates.backups')}</h3>
        <button type="button" disabled={backupsLoading} onClick={() => void loadBackups()} className="flex items-center gap-1 !px-3 !py-1 text-sm">
          <RefreshCw size={14} className={backupsLoading ? 'animate-spin' : ''} /> {t('updates.refresh')}
        </button>
      </div>
      {backups.length === 0 ? (
        <p className="text-sm text-neutral-500">{t('updates.noBackups')}</p>
      ) : (
        <ul className="mb-3 flex flex-col gap-1">
          {backups.map((backup) => (
            <li key={backup.id}>
              <label className="flex cursor-pointer items-center gap-3 rounded-lg p-2 hover:bg-neutral-50 dark:hover:bg-neutral-800">
                <input type="radio" name="backup" checked={chosen === backup.id} onChange={() => setChosen(backup.id)} />
                <span className="font-mono">v{backup.version}</span>
                <span className="text-sm text-neutral-500">{formatBackupTime(backup.createdAt)}</span>
                <span className="ml-auto font-mono text-sm text-neutral-500">{formatBackupSize(backup.sizeBytes)}</span>
              </label>
            </li>
          ))}
        </ul>
      )}
      <div className="flex flex-wrap items-center gap-3">
        <button type="button" disabled={!chosen || rollingBack} onClick={() => void runRollback()} className="flex min-h-11 items-center gap-2">
          <RotateCcw size={18} className={rollingBack ? 'animate-spin' : ''} /> {t('updates.rollback')}
        </button>
        {rollbackMessage && <span className="text-sm text-neutral-600 dark:text-neutral-300">{rollbackMessage}</span>}
      </div>
    </section>
  );
}
