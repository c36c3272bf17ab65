// The text hook every screen uses: `t`, the current `lang` and `setLang`.

import { useCallback, useEffect, useState } from 'react';
import { desktopCommands } from '../bridge/pageShell';
import { changeLanguage, LANGUAGE_EVENT, pageLocalStorage, readLanguage } from './language';
import { translate, type TextValues } from './lookup';

/** The back end keeps the language in its printer settings; only that one key is written. */
export const SET_LANGUAGE_COMMAND = 'desktop_set_language';

export function setPageLanguage(code: string): void {
  changeLanguage(code, {
    storage: pageLocalStorage(),
    target: window,
    saveBackendLanguage: (lang) =>
      desktopCommands().raw(SET_LANGUAGE_COMMAND, { payload: { language: lang } }),
    logError: (...args) => console.error(...args),
  });
}

export function useTexts() {
  const [lang, setLangState] = useState(() => readLanguage());
  useEffect(() => {
    const follow = () => setLangState(readLanguage());
    window.addEventListener(LANGUAGE_EVENT, follow);
    return () => window.removeEventListener(LANGUAGE_EVENT, follow);
  }, []);
  const t = useCallback((key: string, values?: TextValues) => translate(lang, key, values), [lang]);
  return { t, lang, setLang: setPageLanguage };
}

export type TextFn = (key: string, values?: TextValues) => string;
