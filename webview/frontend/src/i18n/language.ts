// The operator's language: kept in the page's local storage, announced to every screen with the
// window event "lang-changed", and handed to the back end for its own texts.

export const LANGUAGE_STORAGE_KEY = 'morvenkast_language';
export const LANGUAGE_EVENT = 'lang-changed';
export const DEFAULT_LANGUAGE = 'ru';

export interface LanguageStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function readLanguage(storage: LanguageStorage | undefined = safeLocalStorage()): string {
  try {
    return storage?.getItem(LANGUAGE_STORAGE_KEY) || DEFAULT_LANGUAGE;
  } catch {
    return DEFAULT_LANGUAGE;
  }
}

export interface LanguageChangeEnvironment {
  storage: LanguageStorage | undefined;
  target: EventTarget;
  /** Stores the code as the back end's `language` setting; only that key changes. */
  saveBackendLanguage: (code: string) => Promise<unknown>;
  logError: (...args: unknown[]) => void;
}

/**
 * Changes the language at once on every screen; the back end's copy follows in the background
 * and a failure there is logged without undoing the change.
 */
export function changeLanguage(code: string, env: LanguageChangeEnvironment): void {
  try {
    env.storage?.setItem(LANGUAGE_STORAGE_KEY, code);
  } catch (error) {
    env.logError('Failed to store the language:', error);
  }
  env
    .saveBackendLanguage(code)
    .catch((error) => env.logError('Failed to sync language to main process config:', error));
  env.target.dispatchEvent(new Event(LANGUAGE_EVENT));
}

function safeLocalStorage(): LanguageStorage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export function pageLocalStorage(): LanguageStorage | undefined {
  return safeLocalStorage();
}
