// Shown instead of the station when the page address carries no launch token: without it the
// station refuses every call, and an empty station with a disconnected scale would only puzzle.

import { KeyRound } from 'lucide-react';
import { useTexts } from '../i18n/useTexts';

export function NoTokenNotice() {
  const { t } = useTexts();
  return (
    <div className="flex h-full items-center justify-center bg-neutral-50 p-8 dark:bg-neutral-950" data-testid="no-token">
      <div className="flex max-w-xl flex-col items-center gap-4 rounded-2xl border border-amber-300 bg-white p-8 text-center shadow-sm dark:border-amber-800 dark:bg-neutral-900">
        <KeyRound className="text-amber-500" size={36} />
        <h1 className="text-2xl font-bold text-neutral-900 dark:text-white">{t('app.noTokenTitle')}</h1>
        <p className="text-neutral-700 dark:text-neutral-300">{t('app.noTokenHint')}</p>
      </div>
    </div>
  );
}
