// The settings' actions on the station's data: the identity file, the demo data, and the
// exchange files in and out. Each tells its outcome in the page's toast; an imported update
// reloads the page's settings, and a seeded or left demo reloads the whole page. The demo's
// entry and exit are asked first in the station's own dialog (`demoQuestion`), in its language.

import { useState } from 'react';
import type { ActionChannel, ActionReply } from '../../bridge/channelMap';
import { desktopBridge } from '../../bridge/pageShell';
import { useTexts } from '../../i18n/useTexts';
import { exportRefusalText, importRefusalText } from '../../shared/stickRefusal';

export function useDataActions(showToast: (text: string) => void, reload: () => Promise<void>, identity: Record<string, unknown> | null) {
  const { t } = useTexts();
  const invokeReply = async (channel: ActionChannel): Promise<ActionReply | null | undefined> => desktopBridge()?.invoke(channel);

  const importIdentity = async () => {
    const reply = await invokeReply('import-identity-file');
    showToast(reply?.success ? t('settings.identityImported') : importRefusalText(reply?.message ?? '', t));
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
    else showToast(demoRefusalText(reply, enter, t));
  };

  const importUpdate = async () => {
    const reply = await invokeReply('offline-import');
    showToast(importRefusalText(reply?.message ?? '', t));
    await reload();
  };

  const exportData = async () => {
    const reply = await invokeReply('offline-export');
    const path = reply && 'path' in reply && typeof reply.path === 'string' ? reply.path : '';
    showToast(reply?.success ? t('settings.dataExported', { path }) : exportRefusalText(reply?.message ?? '', t));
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

/** The demo's refusal as the station's answer fields say it: a full disk names the room the copy needs. */
export interface DemoReply extends ActionReply {
  diskFull?: boolean;
  neededBytes?: number;
}

/**
 * Why the demo did not start or end, in the page's language: a full disk says that the records
 * are untouched and how much room to free (in whole megabytes, rounded up); any other refusal
 * says what failed, the station's own words after it.
 */
export function demoRefusalText(reply: DemoReply | null | undefined, enter: boolean, t: (key: string, values?: Record<string, string | number>) => string): string {
  if (enter && reply?.diskFull === true) {
    const bytes = typeof reply.neededBytes === 'number' && reply.neededBytes > 0 ? reply.neededBytes : 0;
    return t('demo.seedDiskFull', { size: Math.max(1, Math.ceil(bytes / (1024 * 1024))) });
  }
  const failed = t(enter ? 'demo.seedFailed' : 'demo.exitFailed');
  return reply?.message ? `${failed}: ${reply.message}` : failed;
}
