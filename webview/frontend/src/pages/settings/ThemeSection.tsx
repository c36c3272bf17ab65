// The settings' colour theme choice: light, dark, or as the system has it.

import { Monitor, Moon, Sun } from 'lucide-react';
import { useTheme, type Theme } from '../../app/theme';
import { useTexts } from '../../i18n/useTexts';
import { sectionClass } from './settingsClasses';

const THEME_CHOICES: Array<[Theme, string, typeof Sun]> = [
  ['light', 'settings.themeLight', Sun],
  ['dark', 'settings.themeDark', Moon],
  ['system', 'settings.themeSystem', Monitor],
];

export function ThemeSection() {
  const { t } = useTexts();
  const { theme, setTheme } = useTheme();
  return (
    <section className={sectionClass}>
      <h2 className="mb-3 text-lg font-semibold">{t('settings.theme')}</h2>
      <div className="grid grid-cols-3 gap-2">
        {THEME_CHOICES.map(([id, labelKey, Icon]) => (
          <button key={id} type="button" aria-pressed={theme === id} onClick={() => setTheme(id)} className={`flex min-h-11 items-center justify-center gap-1 ${theme === id ? '!bg-emerald-600 text-white' : ''}`}>
            <Icon size={16} />
            {t(labelKey)}
          </button>
        ))}
      </div>
    </section>
  );
}
