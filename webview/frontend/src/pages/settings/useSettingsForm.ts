// The settings' working copies of the printers, the scale and the server address, with the lists
// the form chooses from. Printers and scale are saved together; the snapshot of the last load or
// save tells whether anything is unsaved, and the saved message appears only once the back end
// has written both.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { ScaleProtocol, SerialPort, SystemPrinter } from '../../bridge/channelMap';
import { errorText } from '../../bridge/errorReport';
import { desktopBridge, desktopCommands } from '../../bridge/pageShell';
import { useTexts } from '../../i18n/useTexts';
import { useOperatorSession } from '../../operator/session';
import type { PrinterConfig, PrinterRole } from '../../shared/printerRoles';
import {
  DEFAULT_PRINTER_SETTINGS,
  DEFAULT_SCALE_CONFIG,
  isUnsaved,
  keptEdits,
  keptScaleEdit,
  loadedScaleConfig,
  overlayPrinterSettings,
  printerSettingsValid,
  savedScaleConfig,
  scaleChosen,
  scaleFieldErrors,
  settingsSnapshot,
  type PrinterSettings,
  type ScaleConfig,
  withActiveRoles,
} from './settingsRules';

export function useSettingsForm(showToast: (text: string) => void) {
  const { t, lang } = useTexts();
  const [printers, setPrinters] = useState<PrinterSettings>(DEFAULT_PRINTER_SETTINGS);
  const [scale, setScale] = useState<ScaleConfig>(DEFAULT_SCALE_CONFIG);
  const [snapshot, setSnapshot] = useState('');
  const [serialPorts, setSerialPorts] = useState<SerialPort[]>([]);
  const [protocols, setProtocols] = useState<ScaleProtocol[]>([]);
  const [systemPrinters, setSystemPrinters] = useState<SystemPrinter[]>([]);
  const [identity, setIdentity] = useState<Record<string, unknown> | null>(null);
  // The page already knows whether the station is in demo mode: its exit shows with the page.
  const [isDemo, setIsDemo] = useState(useOperatorSession().isDemo);
  const [saving, setSaving] = useState(false);
  // Field messages show once a save was refused, not while the operator is still typing.
  const [scaleChecked, setScaleChecked] = useState(false);
  // A load keeps what the operator changed meanwhile: it reads the copies as they are then, not
  // as they were rendered.
  const printersRef = useRef(printers);
  const scaleRef = useRef(scale);
  printersRef.current = printers;
  scaleRef.current = scale;
  // The settings as last loaded or saved: what the operator has changed since is told from them.
  const storedRef = useRef({ printers: DEFAULT_PRINTER_SETTINGS, scale: DEFAULT_SCALE_CONFIG });

  const load = useCallback(async () => {
    const bridge = desktopBridge();
    try {
      if (!bridge) throw new Error('desktop bridge is not installed');
      // Asked first: the lists below can take seconds (a print server that answers slowly).
      try {
        setIsDemo(Boolean((await bridge.invoke('demo:status'))?.isDemo));
      } catch {
        setIsDemo(false);
      }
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
      const before = storedRef.current;
      const storedPrinters = overlayPrinterSettings(before.printers, loadedPrinters);
      const storedScale = loadedScaleConfig(before.scale, loadedScale, portList);
      storedRef.current = { printers: storedPrinters, scale: storedScale };
      setPrinters(keptEdits(storedPrinters, printersRef.current, before.printers));
      setScale(keptScaleEdit(storedScale, scaleRef.current, before.scale));
      setSnapshot(settingsSnapshot(storedScale, storedPrinters));
    } catch (error) {
      console.error('Failed to load settings data', error);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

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
    // A scale whose damaged file was loaded and no connection chosen over it is not saved: its
    // file stays as it is and the station without a scale, until the operator chooses one.
    const chosen = scaleChosen(scale);
    const savedScale = chosen ? savedScaleConfig(scale) : scale;
    const savedPrinters = withActiveRoles(printers);
    try {
      const commands = desktopCommands();
      if (chosen) await commands.raw('desktop_save_scale_config', { payload: savedScale });
      await commands.raw('desktop_save_printer_config', { payload: { ...savedPrinters, language: lang } });
      storedRef.current = { printers: savedPrinters, scale: savedScale };
      setScale(savedScale);
      setPrinters(savedPrinters);
      setSnapshot(settingsSnapshot(savedScale, savedPrinters));
      showToast(t('settings.saved'));
    } catch (error) {
      showToast(`${t('ws.errorPrefix')}: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const setPrinterField = (patch: Partial<PrinterSettings>) => setPrinters((current) => ({ ...current, ...patch }));
  const setRole = (role: PrinterRole, config: PrinterConfig) => setPrinters((current) => ({ ...current, [role]: config }));
  const setScaleField = (patch: Partial<ScaleConfig>) => setScale((current) => ({ ...current, ...patch }));

  return {
    printers,
    setPrinterField,
    setRole,
    scale,
    setScaleField,
    scaleChecked,
    serialPorts,
    protocols,
    systemPrinters,
    identity,
    isDemo,
    load,
    unsaved: isUnsaved(snapshot, scale, printers),
    saving,
    save,
  };
}
