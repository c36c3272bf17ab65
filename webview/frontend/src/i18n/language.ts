// The operator's language: kept in the page's local storage, announced to every screen with the
// window event "lang-changed", and handed to the back end for its own texts. At start the back
// end's copy wins: a headless station's page gets a new address (and so empty storage) on each
// start, while the printer settings keep the choice.

import { LANGUAGES } from './lookup';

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

/**
 * Takes the language saved in the back end's printer settings as the page's language, without
 * writing it back; a saved code the text table does not hold is left alone. Answers whether the
 * page's language changed.
 */
export function adoptSavedLanguage(
  settings: unknown,
  env: { storage: LanguageStorage | undefined; target: EventTarget },
): boolean {
  const saved = settings && typeof settings === 'object' ? (settings as { language?: unknown }).language : undefined;
  if (typeof saved !== 'string' || !(LANGUAGES as readonly string[]).includes(saved)) return false;
  if (readLanguage(env.storage) === saved) return false;
  try {
    env.storage?.setItem(LANGUAGE_STORAGE_KEY, saved);
  } catch {
    return false;
  }
  env.target.dispatchEvent(new Event(LANGUAGE_EVENT));
  return true;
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
