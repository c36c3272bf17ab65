// The settings' printers: one card per role (at most one opened at a time), the refresh of the
// printer and port lists, and the automatic print on a stable reading.

import { RefreshCw } from 'lucide-react';
import { useState } from 'react';
import type { SerialPort, SystemPrinter } from '../../bridge/channelMap';
import { useTexts } from '../../i18n/useTexts';
import type { PrinterConfig, PrinterRole } from '../../shared/printerRoles';
import { PrinterCard } from './PrinterCard';
import type { PrinterSettings } from './settingsRules';

const ROLE_CARDS: Array<{ role: PrinterRole; key: 'pack' | 'box' | 'pallet'; title: string; desc: string; accent: string }> = [
  { role: 'packPrinter', key: 'pack', title: 'settings.packPrinter', desc: 'settings.packPrinterDesc', accent: '#059669' },
  { role: 'boxPrinter', key: 'box', title: 'settings.boxPrinter', desc: 'settings.boxPrinterDesc', accent: '#0284c7' },
  { role: 'palletPrinter', key: 'pallet', title: 'settings.palletPrinter', desc: 'settings.palletPrinterDesc', accent: '#d97706' },
];

export interface PrinterRolesSectionProps {
  printers: PrinterSettings;
  onRoleChange: (role: PrinterRole, config: PrinterConfig) => void;
  onAutoPrintChange: (autoPrintOnStable: boolean) => void;
  systemPrinters: SystemPrinter[];
  serialPorts: SerialPort[];
  reload: () => Promise<void>;
  showToast: (text: string) => void;
}

export function PrinterRolesSection({ printers, onRoleChange, onAutoPrintChange, systemPrinters, serialPorts, reload, showToast }: PrinterRolesSectionProps) {
  const { t } = useTexts();
  const [expanded, setExpanded] = useState<'pack' | 'box' | 'pallet' | null>(null);
  return (
    <section className="flex flex-col gap-3">
      <h2 className="text-lg font-semibold">{t('settings.printer')}</h2>
      {ROLE_CARDS.map((card) => (
        <PrinterCard
          key={card.role}
          title={t(card.title)}
          description={t(card.desc)}
          accent={card.accent}
          config={printers[card.role]}
          onChange={(config) => onRoleChange(card.role, config)}
          systemPrinters={systemPrinters}
          serialPorts={serialPorts}
          onToast={showToast}
          expanded={expanded === card.key}
          onToggle={() => setExpanded((current) => (current === card.key ? null : card.key))}
        />
      ))}
      <div className="flex flex-wrap items-center justify-between gap-3">
        <button type="button" data-testid="refresh-printers" onClick={() => void reload()} className="flex min-h-11 items-center gap-2">
          <RefreshCw size={16} /> {t('settings.refreshPrinters')}
        </button>
        <label className="flex cursor-pointer items-center gap-3">
          <span className="text-right">
            <span className="block font-medium">{t('settings.autoPrint')}</span>
            <span className="block text-xs text-neutral-500">{t('settings.autoPrintDesc')}</span>
          </span>
          <input type="checkbox" role="switch" checked={printers.autoPrintOnStable} onChange={(event) => onAutoPrintChange(event.target.checked)} className="h-11 w-11 shrink-0 accent-emerald-600" />
        </label>
      </div>
    </section>
  );
}
