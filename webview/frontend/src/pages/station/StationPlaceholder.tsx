// Frame of a station page whose working screen is not part of this build yet: it names the page
// and says so, rather than offering buttons that do nothing.

import { Construction } from 'lucide-react';
import { useTexts } from '../../i18n/useTexts';

export function StationPlaceholder({ titleKey }: { titleKey: string }) {
  const { t } = useTexts();
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
      <Construction size={40} className="text-amber-500" />
      <h1 className="text-2xl font-bold">{t(titleKey)}</h1>
      <p data-testid="station-page-missing" className="max-w-md text-neutral-500">
        This station screen is not part of this build yet.
      </p>
    </div>
  );
}
