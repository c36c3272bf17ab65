// Shown instead of the station when the page address carries no launch token, or one the
// station does not take (the token changes at every start: a kept tab or a bookmark keeps an
// earlier one, and an address copied in part carries a piece of one): the station refuses every
// call of such a page, and an empty station with a disconnected scale would only puzzle. The
// way out is on the page: the station's current address pasted here is asked of the station
// and, once taken, opened. The texts follow the station's own language when the station named it
// in its refusal.

import { KeyRound } from 'lucide-react';
import { type FormEvent, useState } from 'react';
import { translate } from '../i18n/lookup';
import { useTexts } from '../i18n/useTexts';
import { checkLaunchToken, tokenFromAddress } from './launchToken';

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
  const [address, setAddress] = useState('');
  const [refusal, setRefusal] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);

  const open = async (event: FormEvent) => {
    event.preventDefault();
    const token = tokenFromAddress(address);
    if (!token) {
      setRefusal('app.tokenMissing');
      return;
    }
    setAsking(true);
    setRefusal(null);
    const check = await checkLaunchToken(token, window.fetch.bind(window));
    setAsking(false);
    if (!check.taken) {
      setRefusal('app.tokenRefused');
      return;
    }
    // The token lives in the fragment, which the page reads as it loads.
    window.location.hash = `token=${encodeURIComponent(token)}`;
    window.location.reload();
  };

  return (
    <div className="flex h-full items-center justify-center bg-neutral-50 p-8 dark:bg-neutral-950" data-testid={stale ? 'stale-token' : 'no-token'} lang={language ?? lang}>
      <div className="flex max-w-xl flex-col items-center gap-4 rounded-2xl border border-amber-300 bg-white p-8 text-center shadow-sm dark:border-amber-800 dark:bg-neutral-900">
        <KeyRound className="text-amber-500" size={36} />
        <h1 className="text-2xl font-bold text-neutral-900 dark:text-white">{t(title)}</h1>
        <p className="text-neutral-700 dark:text-neutral-300">{t(hint)}</p>
        <form className="flex w-full flex-col gap-2 text-left" onSubmit={(event) => void open(event)}>
          <label htmlFor="token-address" className="font-semibold text-neutral-800 dark:text-neutral-200">
            {t('app.tokenAddress')}
          </label>
          <div className="flex gap-2">
            <input
              id="token-address"
              data-testid="token-address"
              className="h-12 min-w-0 flex-1 rounded-xl border border-neutral-300 px-3 font-mono text-sm dark:border-neutral-700 dark:bg-neutral-950"
              value={address}
              autoComplete="off"
              spellCheck={false}
              placeholder="http://127.0.0.1:…/#token=…"
              onChange={(event) => {
                setAddress(event.target.value);
                setRefusal(null);
              }}
            />
            <button type="submit" data-testid="token-open" className="h-12 px-5 !bg-emerald-600 font-semibold text-white disabled:opacity-60" disabled={asking || address.trim() === ''}>
              {t('app.tokenOpen')}
            </button>
          </div>
          {refusal && (
            <p role="alert" data-testid="token-refused" className="font-medium text-red-700 dark:text-red-400">
              {t(refusal)}
            </p>
          )}
        </form>
      </div>
    </div>
  );
}
