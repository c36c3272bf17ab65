// Shown instead of the station when the page address carries no launch token, or one the
// station no longer takes (the token changes at every start: a kept tab or a bookmark keeps an
// earlier one): the station refuses every call of such a page, and an empty station with a
// disconnected scale would only puzzle. The texts follow the station's own language when the
// station named it in its refusal.

import { KeyRound } from 'lucide-react';
import { translate } from '../i18n/lookup';
import { useTexts } from '../i18n/useTexts';

export interface NoTokenNoticeProps {
  /** The page carries a token the station refused. */
  stale?: boolean;
  /** The station's language, from its refusal. */
  language?: string | null;
}

export function NoTokenNotice({ stale = false, language = null }: NoTokenNoticeProps) {
  const { lang } = useTexts();
  const t = (key: string) => translate(language ?? lang, key);
  const title = stale ? 'app.staleTokenTitle' : 'app.noTokenTitle';
  const hint = stale ? 'app.staleTokenHint' : 'app.noTokenHint';
  return (
    <div
      className="flex h-full items-center justify-center bg-neutral-50 p-8 dark:bg-neutral-950"
      data-testid={stale ? 'stale-token' : 'no-token'}
      lang={language ?? lang}
    >
      <div className="flex max-w-xl flex-col items-center gap-4 rounded-2xl border border-amber-300 bg-white p-8 text-center shadow-sm dark:border-amber-800 dark:bg-neutral-900">
        <KeyRound className="text-amber-500" size={36} />
        <h1 className="text-2xl font-bold text-neutral-900 dark:text-white">{t(title)}</h1>
        <p className="text-neutral-700 dark:text-neutral-300">{t(hint)}</p>
      </div>
    </div>
  );
}
