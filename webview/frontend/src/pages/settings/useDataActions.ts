// The settings' actions on the station's data: the identity file, the demo data, and the
// exchange files in and out. Each tells its outcome in the page's toast; an imported update
// reloads the page's settings, and a seeded or left demo reloads the whole page.

import type { ActionChannel, ActionReply } from '../../bridge/channelMap';
import { desktopBridge } from '../../bridge/pageShell';
import { useTexts } from '../../i18n/useTexts';

export function useDataActions(showToast: (text: string) => void, reload: () => Promise<void>, identity: Record<string, unknown> | null) {
  const { t } = useTexts();
  const invokeReply = async (channel: ActionChannel): Promise<ActionReply | null | undefined> => desktopBridge()?.invoke(channel);

  const importIdentity = async () => {
    const reply = await invokeReply('import-identity-file');
    showToast(reply?.success ? t('settings.identityImported') : (reply?.message ?? ''));
  };

  const seedDemo = async () => {
    const question = identity && identity.station_number ? t('demo.seedWipeProvisioned') : t('demo.seedWipe');
    if (!window.confirm(`${question}\n\n${t('demo.seedHint')}`)) return;
    const reply = await invokeReply('seed-demo-data');
    if (reply?.success) window.location.reload();
    else showToast(reply?.message || t('demo.seedFailed'));
  };

  const exitDemo = async () => {
    if (!window.confirm(t('demo.exitConfirm'))) return;
    const reply = await invokeReply('exit-demo');
    if (reply?.success) window.location.reload();
    else showToast(reply?.message || t('demo.exitFailed'));
  };

  const importUpdate = async () => {
    const reply = await invokeReply('offline-import');
    showToast(reply?.message ?? '');
    await reload();
  };

  const exportData = async () => {
    const reply = await invokeReply('offline-export');
    showToast(reply?.message ?? '');
  };

  return { importIdentity, seedDemo, exitDemo, importUpdate, exportData };
}
