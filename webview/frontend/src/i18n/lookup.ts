// Text lookup by key in the current language, with English and then the key itself as fallback.

import { de } from './texts/de';
import { en } from './texts/en';
import { ru } from './texts/ru';
import { uk } from './texts/uk';

export const LANGUAGES = ['ru', 'en', 'de', 'uk'] as const;
export type Language = (typeof LANGUAGES)[number];

export const TEXTS: Readonly<Record<Language, Readonly<Record<string, string>>>> = Object.freeze({
  ru,
  en,
  de,
  uk,
});

export type TextValues = Record<string, string | number>;

export function translate(lang: string, key: string, values?: TextValues): string {
  const table = (TEXTS as Record<string, Record<string, string> | undefined>)[lang];
  let text = table?.[key];
  if (!text) text = en[key];
  if (!text) text = key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      // A function replacer keeps "$" in values literal.
      text = text.replace(`{${name}}`, () => String(value));
    }
  }
  return text;
}
