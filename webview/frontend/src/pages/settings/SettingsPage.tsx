// Settings: appearance, language, station server, printers, scale, exchange files, demo mode,
// updates, logs and the database reset. Printer and scale settings are edited as working copies
// and saved together; the saved message appears only once the back end has written both.

import { FileDown, FileUp, FlaskConical, KeyRound, LogOut, Monitor, Moon, RefreshCw, Save, Server, Sun } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ScaleProtocol, SerialPort, SystemPrinter } from '../../bridge/channelMap';
import { desktopBridge, desktopCommands } from '../../bridge/pageShell';
import { errorText } from '../../bridge/errorReport';
import type { PageId } from '../../app/pages';
import { useTheme, type Theme } from '../../app/theme';
import { useTexts } from '../../i18n/useTexts';
import { type PrinterConfig, type PrinterRole } from '../../shared/printerRoles';
import { BaudRateSelect } from '../../shared/ui';
import { useToast } from '../../shared/useToast';
import { PrinterCard } from './PrinterCard';
import {
  DEFAULT_PRINTER_SETTINGS,
  DEFAULT_SCALE_CONFIG,
  isUnsaved,
  overlayPrinterSettings,
  printerSettingsValid,
  scaleFieldErrors,
  SCALE_BAUD_RATES,
  settingsSnapshot,
  STABILITY_PRESETS,
  type PrinterSettings,
  type ScaleConfig,
  withActiveRoles,
} from './settingsRules';
import { DangerZone } from './DangerZone';
import { inputClass } from './settingsClasses';
import { UpdatesPanel } from './UpdatesPanel';
import { useDataActions } from './useDataActions';
import deFlag from '../../i18n/flags/de.svg';
import enFlag from '../../i18n/flags/en.svg';
import ruFlag from '../../i18n/flags/ru.svg';
import ukFlag from '../../i18n/flags/uk.svg';

const ROLE_CARDS: Array<{ role: PrinterRole; key: 'pack' | 'box' | 'pallet'; title: string; desc: string; accent: string }> = [
  { role: 'packPrinter', key: 'pack', title: 'settings.packPrinter', desc: 'settings.packPrinterDesc', accent: '#059669' },
  { role: 'boxPrinter', key: 'box', title: 'settings.boxPrinter', desc: 'settings.boxPrinterDesc', accent: '#0284c7' },
  { role: 'palletPrinter', key: 'pallet', title: 'settings.palletPrinter', desc: 'settings.palletPrinterDesc', accent: '#d97706' },
];

// Flags are small images of the build: the station has no colour emoji font to draw them.
const LANGUAGE_CHOICES = [
  ['ru', 'Русский', ruFlag],
  ['en', 'English', enFlag],
  ['de', 'Deutsch', deFlag],
  ['uk', 'Українська', ukFlag],
] as const;

const THEME_CHOICES: Array<[Theme, string, typeof Sun]> = [
  ['light', ' Light', Sun],
  ['dark', ' Dark', Moon],
  ['system', ' System', Monitor],
];

const TOAST_MS = 3_000;

const sectionClass = 'rounded-2xl border border-neutral-200 bg-white p-5 dark:border-neutral-800 dark:bg-neutral-900';

export default function SettingsPage(_props: { onNavigate: (page: PageId) => void }) {
  const { t, lang, setLang } = useTexts();
  const { theme, setTheme } = useTheme();
  const [printers, setPrinters] = useState<PrinterSettings>(DEFAULT_PRINTER_SETTINGS);
  const [scale, setScale] = useState<ScaleConfig>(DEFAULT_SCALE_CONFIG);
  const [snapshot, setSnapshot] = useState('');
  const [serialPorts, setSerialPorts] = useState<SerialPort[]>([]);
  const [protocols, setProtocols] = useState<ScaleProtocol[]>([]);
  const [systemPrinters, setSystemPrinters] = useState<SystemPrinter[]>([]);
  const [identity, setIdentity] = useState<Record<string, unknown> | null>(null);
  const [isDemo, setIsDemo] = useState(false);
  const [expanded, setExpanded] = useState<'pack' | 'box' | 'pallet' | null>(null);
  const [toast, showToast] = useToast<string>(TOAST_MS);
  const [testingConnection, setTestingConnection] = useState(false);
  const [saving, setSaving] = useState(false);
  // Field messages show once a save was refused, not while the operator is still typing.
  const [scaleChecked, setScaleChecked] = useState(false);
  const printersRef = useRef(printers);
  const scaleRef = useRef(scale);
  printersRef.current = printers;
  scaleRef.current = scale;

  const load = useCallback(async () => {
    const bridge = desktopBridge();
    try {
      if (!bridge) throw new Error('desktop bridge is not installed');
      const ports = await bridge.invoke('get-serial-ports');
      const loadedProtocols = await bridge.invoke('get-protocols');
      const loadedScale = await bridge.invoke('get-scale-config');
      const loadedPrinters = await bridge.invoke('get-printer-config');
      const loadedSystemPrinters = await bridge.invoke('get-printers');
      let loadedIdentity: Record<string, unknown> | null = null;
      try {
        loadedIdentity = await bridge.invoke('get-identity');
      } catch {
        loadedIdentity = null;
      }
      const portList = Array.isArray(ports) ? ports : [];
      setSerialPorts(portList);
      setProtocols(Array.isArray(loadedProtocols) ? loadedProtocols : []);
      if (Array.isArray(loadedSystemPrinters)) setSystemPrinters(loadedSystemPrinters);
      setIdentity(loadedIdentity);
      const nextPrinters = overlayPrinterSettings(printersRef.current, loadedPrinters);
      let nextScale = scaleRef.current;
      if (loadedScale && typeof loadedScale === 'object') nextScale = loadedScale;
      else if (portList.length > 0 && !nextScale.path) nextScale = { ...nextScale, path: portList[0].path };
      setPrinters(nextPrinters);
      setScale(nextScale);
      setSnapshot(settingsSnapshot(nextScale, nextPrinters));
    } catch (error) {
      console.error('Failed to load settings data', error);
    }
    try {
      setIsDemo(Boolean((await bridge?.invoke('demo:status'))?.isDemo));
    } catch {
      setIsDemo(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const unsaved = isUnsaved(snapshot, scale, printers);

  const save = async () => {
    if (!printerSettingsValid(printers)) {
      showToast(t('settings.invalidConfig'));
      return;
    }
    const [firstScaleError] = scaleFieldErrors(scale);
    if (firstScaleError) {
      setScaleChecked(true);
      showToast(t('settings.fieldRequired', { field: t(firstScaleError.labelKey) }));
      return;
    }
    setSaving(true);
    const savedScale = scale;
    const savedPrinters = withActiveRoles(printers);
    try {
      const commands = desktopCommands();
      await commands.raw('desktop_save_scale_config', { payload: savedScale });
      await commands.raw('desktop_save_printer_config', { payload: { ...savedPrinters, language: lang } });
      setPrinters(savedPrinters);
      setSnapshot(settingsSnapshot(savedScale, savedPrinters));
      showToast(t('settings.saved'));
    } catch (error) {
      showToast(`${t('ws.errorPrefix')}: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const testConnection = async () => {
    const address = printers.serverIp.trim();
    if (!address) {
      showToast(t('settings.serverIpRequired'));
      return;
    }
    setTestingConnection(true);
    try {
      const reply = await desktopBridge()?.invoke('sync-data', address);
      showToast(reply ? t('settings.connectionSuccess') : t('settings.connectionFailed'));
    } catch (error) {
      showToast(`${t('settings.connectionFailed')}: ${errorText(error)}`);
    } finally {
      setTestingConnection(false);
    }
  };

  const { importIdentity, seedDemo, exitDemo, importUpdate, exportData } = useDataActions(showToast, load, identity);

  const setRole = (role: PrinterRole, config: PrinterConfig) => setPrinters((current) => ({ ...current, [role]: config }));
  const setScaleField = (patch: Partial<ScaleConfig>) => setScale((current) => ({ ...current, ...patch }));
  const chosenProtocol = protocols.find((protocol) => protocol.id === scale.protocolId);
  const protocolDescription = scale.protocolId === 'simulator' ? t('settings.simulatorDesc') : chosenProtocol?.description;
  const scaleErrors = scaleChecked ? scaleFieldErrors(scale) : [];
  const fieldError = (field: string) => scaleErrors.find((error) => error.field === field);
  const numberOrEmpty = (text: string) => (text === '' ? undefined : Number(text)) as number;
  const fieldClass = (field: string) => `${inputClass} font-mono ${fieldError(field) ? '!border-red-500 ring-2 ring-red-200' : ''}`;
  const FieldMessage = ({ field }: { field: string }) => {
    const error = fieldError(field);
    return error ? (
      <span role="alert" data-field-error={field} className="mt-1 block text-xs text-red-600">
        {t('settings.fieldRequired', { field: t(error.labelKey) })}
      </span>
    ) : null;
  };

  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-5 p-6 pb-24">
      {toast && (
        <div role="status" data-testid="settings-toast" className="sticky top-0 z-50 rounded-xl bg-neutral-900 px-4 py-3 text-center font-medium text-white shadow-lg dark:bg-white dark:text-neutral-900">
          {toast}
        </div>
      )}
      <h1 className="text-2xl font-bold">{t('settings.title')}</h1>
      {unsaved && (
        <div className="sticky top-0 z-40 flex items-center justify-between gap-3 rounded-xl border border-amber-300 bg-amber-50 p-3 text-amber-800 shadow dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
          <span className="font-medium">{t('settings.unsavedChanges')}</span>
          <button type="button" data-testid="settings-save" disabled={saving} onClick={() => void save()} className="flex min-h-12 items-center gap-2 !bg-emerald-600 font-semibold text-white">
            <Save size={18} /> {t('settings.saveAll')}
          </button>
        </div>
      )}

      <section className={sectionClass}>
        <h2 className="mb-3 text-lg font-semibold">{t('settings.theme')}</h2>
        <div className="grid grid-cols-3 gap-2">
          {THEME_CHOICES.map(([id, label, Icon]) => (
            <button key={id} type="button" aria-pressed={theme === id} onClick={() => setTheme(id)} className={`flex min-h-11 items-center justify-center gap-1 ${theme === id ? '!bg-emerald-600 text-white' : ''}`}>
              <Icon size={16} />
              {label}
            </button>
          ))}
        </div>
      </section>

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

      <section className={sectionClass}>
        <h2 className="mb-3 flex items-center gap-2 text-lg font-semibold">
          <Server size={20} /> {t('sidebar.serverStatus')}
        </h2>
        <label className="mb-1 block text-sm">{t('settings.serverIp')}</label>
        <div className="flex gap-2">
          <input
            data-testid="server-ip"
            value={printers.serverIp}
            placeholder={t('settings.serverIpPlaceholder')}
            onChange={(event) => setPrinters((current) => ({ ...current, serverIp: event.target.value }))}
            className={`${inputClass} font-mono`}
          />
          <button type="button" disabled={testingConnection || printers.serverIp.trim() === ''} onClick={() => void testConnection()} className="min-h-11 shrink-0">
            {testingConnection ? t('settings.testing') : t('settings.testConnection')}
          </button>
        </div>
        <p className="mt-1 text-xs text-neutral-500">{t('settings.serverIpPlaceholder')}</p>
        <div className="mt-4 mb-2 text-sm font-medium">{t('settings.offlineSync')}</div>
        <div className="flex flex-wrap gap-2">
          <button type="button" onClick={() => void importIdentity()} className="flex min-h-11 items-center gap-2">
            <KeyRound size={16} /> {t('settings.importIdentity')}
          </button>
          <button type="button" onClick={() => void seedDemo()} className="flex min-h-11 items-center gap-2">
            <FlaskConical size={16} /> {t('demo.seedButton')}
          </button>
          {isDemo && (
            <button type="button" onClick={() => void exitDemo()} className="flex min-h-11 items-center gap-2 text-amber-700">
              <LogOut size={16} /> {t('demo.exitButton')}
            </button>
          )}
          <button type="button" onClick={() => void importUpdate()} className="flex min-h-11 items-center gap-2">
            <FileDown size={16} /> {t('settings.importUpdate')}
          </button>
          <button type="button" onClick={() => void exportData()} className="flex min-h-11 items-center gap-2">
            <FileUp size={16} /> {t('settings.exportData')}
          </button>
        </div>
        <p className="mt-2 text-xs text-neutral-500">{t('demo.seedInline')}</p>
      </section>

      <section className="flex flex-col gap-3">
        <h2 className="text-lg font-semibold">{t('settings.printer')}</h2>
        {ROLE_CARDS.map((card) => (
          <PrinterCard
            key={card.role}
            title={t(card.title)}
            description={t(card.desc)}
            accent={card.accent}
            config={printers[card.role]}
            onChange={(config) => setRole(card.role, config)}
            systemPrinters={systemPrinters}
            serialPorts={serialPorts}
            onToast={showToast}
            expanded={expanded === card.key}
            onToggle={() => setExpanded((current) => (current === card.key ? null : card.key))}
          />
        ))}
        <div className="flex flex-wrap items-center justify-between gap-3">
          <button type="button" data-testid="refresh-printers" onClick={() => void load()} className="flex min-h-11 items-center gap-2">
            <RefreshCw size={16} /> {t('settings.refreshPrinters')}
          </button>
          <label className="flex cursor-pointer items-center gap-3">
            <span className="text-right">
              <span className="block font-medium">{t('settings.autoPrint')}</span>
              <span className="block text-xs text-neutral-500">{t('settings.autoPrintDesc')}</span>
            </span>
            <input
              type="checkbox"
              role="switch"
              checked={printers.autoPrintOnStable}
              onChange={(event) => setPrinters((current) => ({ ...current, autoPrintOnStable: event.target.checked }))}
              className="h-11 w-11 shrink-0 accent-emerald-600"
            />
          </label>
        </div>
      </section>

      <section className={sectionClass}>
        <h2 className="text-lg font-semibold">{t('settings.scales')}</h2>
        <p className="mb-3 text-sm text-neutral-500">{t('settings.scalesDesc')}</p>
        <div className="mb-1 text-sm text-neutral-500">{t('settings.connectionInterface')}</div>
        <div className="mb-4 grid grid-cols-3 gap-2">
          {(
            [
              ['serial', 'settings.serial'],
              ['tcp', 'settings.tcp'],
              ['simulator', 'settings.simulator'],
            ] as const
          ).map(([type, key]) => (
            <button
              key={type}
              type="button"
              data-scale-type={type}
              aria-pressed={scale.type === type}
              onClick={() => setScaleField(type === 'simulator' ? { type, protocolId: 'simulator' } : { type })}
              className={`min-h-11 ${scale.type === type ? '!bg-emerald-600 text-white' : ''}`}
            >
              {t(key)}
            </button>
          ))}
        </div>
        {scale.type === 'serial' && (
          <div className="mb-4 grid grid-cols-2 gap-3">
            <label className="block text-sm">
              <span className="flex items-center justify-between">
                {t('settings.port')}
                <button type="button" onClick={() => void load()} className="!bg-transparent !p-0 text-xs text-emerald-600">
                  {t('settings.refresh')}
                </button>
              </span>
              <select data-scale-field="path" value={scale.path ?? ''} onChange={(event) => setScaleField({ path: event.target.value })} className={fieldClass('path')}>
                {serialPorts.length === 0 && (
                  <option value="" disabled>
                    {t('settings.portsNotFound')}
                  </option>
                )}
                {serialPorts.map((port) => (
                  <option key={port.path} value={port.path}>
                    {port.manufacturer ? `${port.path} (${port.manufacturer})` : port.path}
                  </option>
                ))}
              </select>
              <FieldMessage field="path" />
            </label>
            <BaudRateSelect
              label={t('settings.baudRate')}
              rates={SCALE_BAUD_RATES}
              value={scale.baudRate}
              onChange={(rate) => setScaleField({ baudRate: rate })}
              selectClass={inputClass}
            />
          </div>
        )}
        {scale.type === 'tcp' && (
          <div className="mb-4 grid grid-cols-[2fr_1fr] gap-3">
            <label className="block text-sm">
              {t('settings.ipAddress')}
              <input data-scale-field="host" value={scale.host ?? ''} onChange={(event) => setScaleField({ host: event.target.value })} className={fieldClass('host')} />
              <FieldMessage field="host" />
            </label>
            <label className="block text-sm">
              {t('settings.port')}
              <input data-scale-field="port" type="number" value={scale.port ?? ''} onChange={(event) => setScaleField({ port: numberOrEmpty(event.target.value) })} className={fieldClass('port')} />
              <FieldMessage field="port" />
            </label>
          </div>
        )}
        <h3 className="mb-2 font-semibold">{t('settings.protocolSettings')}</h3>
        <label className="mb-1 block text-sm">
          {t('settings.protocol')}
          <select value={scale.protocolId} disabled={scale.type === 'simulator'} onChange={(event) => setScaleField({ protocolId: event.target.value })} className={inputClass}>
            {!chosenProtocol && <option value={scale.protocolId}>{scale.protocolId}</option>}
            {protocols.map((protocol) => (
              <option key={protocol.id} value={protocol.id}>
                {protocol.name}
              </option>
            ))}
          </select>
        </label>
        {protocolDescription && <p className="mb-3 text-xs text-neutral-500">{protocolDescription}</p>}
        <div className="mt-3 mb-1 text-sm text-neutral-500">{t('settings.stabilityPreset')}</div>
        <div className="mb-3 grid grid-cols-3 gap-2">
          {STABILITY_PRESETS.map((preset) => {
            const active = scale.pollingInterval === preset.pollingInterval && scale.stabilityCount === preset.stabilityCount;
            return (
              <button
                key={preset.id}
                type="button"
                aria-pressed={active}
                onClick={() => setScaleField({ pollingInterval: preset.pollingInterval, stabilityCount: preset.stabilityCount })}
                className={`min-h-11 ${active ? '!bg-emerald-600 text-white' : ''}`}
              >
                <span className="block font-semibold">{t(preset.textKey)}</span>
                <span className="block text-xs opacity-75">{preset.hint}</span>
              </button>
            );
          })}
        </div>
        <div className="grid grid-cols-2 gap-3">
          <label className="block text-sm">
            {t('settings.pollingMs')}
            <input data-scale-field="pollingInterval" type="number" value={scale.pollingInterval ?? ''} onChange={(event) => setScaleField({ pollingInterval: numberOrEmpty(event.target.value) })} className={fieldClass('pollingInterval')} />
            <FieldMessage field="pollingInterval" />
          </label>
          <label className="block text-sm">
            {t('settings.stabilityCount')}
            <input data-scale-field="stabilityCount" type="number" value={scale.stabilityCount ?? ''} onChange={(event) => setScaleField({ stabilityCount: numberOrEmpty(event.target.value) })} className={fieldClass('stabilityCount')} />
            <FieldMessage field="stabilityCount" />
          </label>
        </div>
      </section>

      <UpdatesPanel />

      <DangerZone showToast={showToast} />
    </div>
  );
}

