// Settings: appearance, language, station server, printers, scale, exchange files, demo mode,
// updates, logs and the database reset. Printer and scale settings are edited as working copies
// and saved together (see useSettingsForm); every section tells its outcome in the page's toast.

import type { PageId } from '../../app/pages';
import { useTexts } from '../../i18n/useTexts';
import { useToast } from '../../shared/useToast';
import { DangerZone } from './DangerZone';
import { LanguageSection } from './LanguageSection';
import { PrinterRolesSection } from './PrinterRolesSection';
import { ScaleSection } from './ScaleSection';
import { ServerSection } from './ServerSection';
import { ThemeSection } from './ThemeSection';
import { UnsavedBar } from './UnsavedBar';
import { UpdatesPanel } from './UpdatesPanel';
import { useSettingsForm } from './useSettingsForm';

const TOAST_MS = 3_000;

export default function SettingsPage(_props: { onNavigate: (page: PageId) => void }) {
  const { t } = useTexts();
  const [toast, showToast] = useToast<string>(TOAST_MS);
  const form = useSettingsForm(showToast);

  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-5 p-6 pb-24">
      {toast && (
        <div role="status" data-testid="settings-toast" className="sticky top-0 z-50 rounded-xl bg-neutral-900 px-4 py-3 text-center font-medium text-white shadow-lg dark:bg-white dark:text-neutral-900">
          {toast}
        </div>
      )}
      <h1 className="text-2xl font-bold">{t('settings.title')}</h1>
      {form.unsaved && <UnsavedBar saving={form.saving} onSave={() => void form.save()} />}
      <ThemeSection />
      <LanguageSection />
      <ServerSection
        serverIp={form.printers.serverIp}
        onServerIpChange={(serverIp) => form.setPrinterField({ serverIp })}
        identity={form.identity}
        isDemo={form.isDemo}
        reload={form.load}
        showToast={showToast}
      />
      <PrinterRolesSection
        printers={form.printers}
        onRoleChange={form.setRole}
        onAutoPrintChange={(autoPrintOnStable) => form.setPrinterField({ autoPrintOnStable })}
        systemPrinters={form.systemPrinters}
        serialPorts={form.serialPorts}
        reload={form.load}
        showToast={showToast}
      />
      <ScaleSection scale={form.scale} onChange={form.setScaleField} checked={form.scaleChecked} serialPorts={form.serialPorts} protocols={form.protocols} reload={form.load} />
      <UpdatesPanel />
      <DangerZone showToast={showToast} />
    </div>
  );
}
