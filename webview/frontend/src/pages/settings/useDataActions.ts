// The settings' actions on the station's data: the identity file, the demo data, and the
// exchange files in and out. Each tells its outcome in the page's toast; an imported update
// reloads the page's settings, and a seeded or left demo reloads the whole page. The demo's
// entry and exit are asked first in the station's own dialog (`demoQuestion`), in its language.

import { useState } from 'react';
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

  const [demoQuestion, setDemoQuestion] = useState<DemoQuestion | null>(null);

  const seedDemo = () => {
    const question = identity && identity.station_number ? t('demo.seedWipeProvisioned') : t('demo.seedWipe');
    setDemoQuestion({ kind: 'enter', text: question, hint: t('demo.seedHint'), confirm: t('demo.enterButton') });
  };

  const exitDemo = () => setDemoQuestion({ kind: 'exit', text: t('demo.exitConfirm'), confirm: t('demo.exitButton') });

  const answerDemo = async (yes: boolean) => {
    const asked = demoQuestion;
    setDemoQuestion(null);
    if (!yes || !asked) return;
    const enter = asked.kind === 'enter';
    const reply = await invokeReply(enter ? 'seed-demo-data' : 'exit-demo');
    if (reply?.success) window.location.reload();
    else showToast(reply?.message || t(enter ? 'demo.seedFailed' : 'demo.exitFailed'));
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

  return { importIdentity, seedDemo, exitDemo, demoQuestion, answerDemo, importUpdate, exportData };
}

/** The question before the demo's entry or exit, in the station's language. */
export interface DemoQuestion {
  kind: 'enter' | 'exit';
  text: string;
  hint?: string;
  confirm: string;
}
