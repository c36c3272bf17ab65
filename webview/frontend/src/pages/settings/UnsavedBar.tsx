// The notice that settings are unsaved, with the one button that saves them all.

import { Save } from 'lucide-react';
import { useTexts } from '../../i18n/useTexts';

export function UnsavedBar({ saving, onSave }: { saving: boolean; onSave: () => void }) {
  const { t } = useTexts();
  return (
    <div className="sticky top-0 z-40 flex items-center justify-between gap-3 rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-800 shadow dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
      <span className="font-medium">{t('settings.unsavedChanges')}</span>
      <button type="button" data-testid="settings-save" disabled={saving} onClick={onSave} className="flex min-h-12 items-center gap-2 !bg-emerald-600 font-semibold text-white">
        <Save size={18} /> {t('settings.saveAll')}
      </button>
    </div>
  );
}
