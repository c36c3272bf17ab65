// The settings' language choice; each language is named in itself.

import { useTexts } from '../../i18n/useTexts';
import deFlag from '../../i18n/flags/de.svg';
import enFlag from '../../i18n/flags/en.svg';
import ruFlag from '../../i18n/flags/ru.svg';
import ukFlag from '../../i18n/flags/uk.svg';
import { sectionClass } from './settingsClasses';

// Flags are small images of the build: the station has no colour emoji font to draw them.
const LANGUAGE_CHOICES = [
  ['ru', 'Русский', ruFlag],
  ['en', 'English', enFlag],
  ['de', 'Deutsch', deFlag],
  ['uk', 'Українська', ukFlag],
] as const;

export function LanguageSection() {
  const { t, lang, setLang } = useTexts();
  return (
    <section className={sectionClass}>
      <h2 className="mb-3 text-lg font-semibold">{t('settings.language')}</h2>
      <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
        {LANGUAGE_CHOICES.map(([code, label, flag]) => (
          <button key={code} type="button" data-lang={code} aria-pressed={lang === code} onClick={() => setLang(code)} className={`flex min-h-11 items-center justify-center gap-2 ${lang === code ? '!bg-emerald-600 text-white' : ''}`}>
            <img src={flag} alt="" className="h-4 w-auto rounded-sm shadow-sm" />
            {label}
          </button>
        ))}
      </div>
    </section>
  );
}
