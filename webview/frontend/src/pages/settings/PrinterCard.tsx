// One printer role of the settings screen: a summary line, and when opened its connection,
// printer language, compatibility profile, print parameters, detection and test print.

import { ChevronDown, ChevronUp, Loader2, Printer, ScanSearch } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { desktopBridge } from '../../bridge/pageShell';
import { errorText } from '../../bridge/errorReport';
import { useTexts } from '../../i18n/useTexts';
import { type PrinterConfig, withActiveFlag } from '../../shared/printerRoles';
import { BaudRateSelect } from '../../shared/ui';
import { TEST_PRINT_FAILED } from '../../print/orchestration/printerWarmup';
import { isDottedIpv4 } from './settingsRules';
import {
  applyDetection,
  CAPABILITY_STATUS_KEYS,
  cardEndpoint,
  connectionName,
  effectiveProfile,
  onWindows,
  protocolLabel,
  withField,
  type DetectionResult,
} from './printerProfiles';

export interface PrinterCardProps {
  title: string;
  description: string;
  accent: string;
  config: PrinterConfig;
  onChange: (config: PrinterConfig) => void;
  systemPrinters: Array<{ name: string; displayName?: string }>;
  serialPorts: Array<{ path: string }>;
  onToast: (text: string) => void;
  expanded: boolean;
  onToggle: () => void;
}

const PROTOCOLS: Array<{ id: string; labelKey?: string; label?: string; descKey: string }> = [
  { id: 'zpl', labelKey: 'settings.protocolZplClassic', descKey: 'settings.protocolZplClassicDesc' },
  { id: 'tspl', labelKey: 'settings.protocolTspl', descKey: 'settings.protocolTsplDesc' },
  { id: 'epl', label: 'EPL', descKey: 'settings.protocolEplDesc' },
  { id: 'cpcl', label: 'CPCL', descKey: 'settings.protocolCpclDesc' },
  { id: 'dpl', label: 'DPL', descKey: 'settings.protocolDplDesc' },
  { id: 'sbpl', label: 'SBPL', descKey: 'settings.protocolSbplDesc' },
  { id: 'image', labelKey: 'settings.protocolZplAccurate', descKey: 'settings.protocolZplAccurateDesc' },
  { id: 'browser', labelKey: 'settings.protocolWindows', descKey: 'settings.protocolWindowsDesc' },
];

const CARD_BAUD_RATES = [9600, 19200, 38400, 57600, 115200];

/** The system driver's choice says Windows only on Windows; elsewhere the printer is CUPS's. */
function systemLabelKey(key: string): string {
  return key === 'settings.protocolWindows' && !onWindows() ? 'settings.systemPrinter' : key;
}

function log(field: string, value: unknown) {
  console.log(`[PrinterSettings] Updating ${field}:`, value);
  desktopBridge()?.send('log-to-main', { message: `[PrinterSettings] Updating ${field}`, data: value });
}

function Choice({ active, onClick, children, testId }: { active: boolean; onClick: () => void; children: ReactNode; testId?: string }) {
  return (
    <button type="button" data-choice={testId} aria-pressed={active} onClick={onClick} className={`min-h-11 text-left ${active ? '!bg-emerald-600 text-white' : ''}`}>
      {children}
    </button>
  );
}

const inputClass = 'h-11 w-full rounded-lg border bg-white px-3 dark:bg-neutral-800';

export function PrinterCard(props: PrinterCardProps) {
  const { t } = useTexts();
  const { config } = props;
  const [detection, setDetection] = useState<DetectionResult | null>(null);
  const [detecting, setDetecting] = useState(false);
  const [testing, setTesting] = useState(false);

  const update = (field: string, value: unknown) => {
    log(field, value);
    if (['connection', 'protocol', 'ip', 'port', 'serialPort', 'baudRate', 'driverName'].includes(field)) setDetection(null);
    props.onChange(withField(config, field, value));
  };

  const detect = async () => {
    setDetecting(true);
    try {
      const result = await desktopBridge()?.invoke('detect-printer-capabilities', config);
      setDetection(result ?? null);
      if (!result?.detected || !result.protocol) {
        props.onToast(t('settings.capabilityFailed'));
      } else {
        props.onChange(applyDetection(config, result));
        const statusKey = result.status ? CAPABILITY_STATUS_KEYS[result.status] : undefined;
        const parts = [result.protocol.toUpperCase(), result.model, result.dpi ? `${result.dpi} DPI` : undefined, statusKey ? t(statusKey) : undefined];
        props.onToast(`${t('settings.capabilityDetected')}: ${parts.filter(Boolean).join(' · ')}`);
      }
    } catch (error) {
      props.onToast(`${t('settings.capabilityFailed')}: ${errorText(error)}`);
    } finally {
      setDetecting(false);
    }
  };

  const testPrint = async () => {
    console.log('[PrinterSettings] Starting Test Print', config);
    desktopBridge()?.send('log-to-main', { message: '[PrinterSettings] Starting Test Print', data: config });
    setTesting(true);
    try {
      // The test label tries the card as it stands: active when its connection is complete.
      const reply = await desktopBridge()?.invoke('test-print', withActiveFlag(config));
      if (reply?.success) {
        desktopBridge()?.send('log-to-main', { message: '[PrinterSettings] Test print success' });
        props.onToast(t('settings.testPrintSuccess'));
      } else {
        desktopBridge()?.send('log-to-main', { message: '[PrinterSettings] Test print failed', data: reply });
        // The print road's own failure says nothing the operator can act on beyond the failure.
        props.onToast(reply?.message && reply.message !== TEST_PRINT_FAILED ? `${t('settings.testPrintFailed')}: ${reply.message}` : t('settings.testPrintFailed'));
      }
    } catch (error) {
      desktopBridge()?.send('log-to-main', { message: '[PrinterSettings] Test print error', data: errorText(error) });
      props.onToast(`${t('settings.testPrintFailed')}: ${errorText(error)}`);
    } finally {
      setTesting(false);
    }
  };

  const connection = config.connection === 'tcp' || config.connection === 'serial' ? config.connection : 'windows_driver';
  const profile = effectiveProfile(config);
  const ipInvalid = typeof config.ip === 'string' && config.ip !== '' && !isDottedIpv4(config.ip);
  const statusKey = detection?.status ? CAPABILITY_STATUS_KEYS[detection.status] : undefined;

  return (
    <div className="overflow-hidden rounded-2xl border border-neutral-200 bg-white dark:border-neutral-800 dark:bg-neutral-900" data-printer-card={config.id}>
      <button type="button" onClick={props.onToggle} className="flex w-full items-center gap-4 !rounded-none !bg-transparent p-4 text-left" aria-expanded={props.expanded}>
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl text-white" style={{ backgroundColor: props.accent }}>
          <Printer size={20} />
        </span>
        <span className="min-w-0 flex-1">
          <span className="block font-semibold">{props.title}</span>
          <span className="block text-sm text-neutral-500">{props.description}</span>
          <span className="mt-1 block font-mono text-xs break-words text-neutral-600 dark:text-neutral-400" data-testid="printer-summary">
            {cardEndpoint(config, t, onWindows())} · {config.protocol === 'image' ? t('settings.protocolZplAccurate') : protocolLabel(config.protocol)} · {config.dpi || 203} DPI
            {config.protocol !== 'browser' ? ` · ${profile}` : ''}
          </span>
        </span>
        <span className="flex items-center gap-1 text-sm text-emerald-600">
          {props.expanded ? t('settings.hidePrinterSettings') : t('settings.showPrinterSettings')}
          {props.expanded ? <ChevronUp size={16} /> : <ChevronDown size={16} />}
        </span>
      </button>
      {props.expanded && (
        <div className="flex flex-col gap-5 border-t border-neutral-200 p-4 dark:border-neutral-800">
          <section>
            <h4 className="mb-2 font-semibold">{t('settings.printerSectionConnection')}</h4>
            <div className="mb-1 text-sm text-neutral-500">{t('settings.printerType')}</div>
            <div className="mb-3 grid grid-cols-3 gap-2">
              {(['windows_driver', 'tcp', 'serial'] as const).map((choice) => (
                <Choice key={choice} testId={choice} active={connection === choice} onClick={() => update('connection', choice)}>
                  {connectionName(choice, t, onWindows())}
                </Choice>
              ))}
            </div>
            {connection === 'windows_driver' && (
              <label className="block text-sm">
                {t('settings.driverName')}
                <select value={config.driverName ?? ''} onChange={(event) => update('driverName', event.target.value)} className={`${inputClass} border-neutral-300 dark:border-neutral-700`}>
                  <option value="">{t('settings.systemDefault')}</option>
                  {props.systemPrinters.map((printer) => (
                    <option key={printer.name} value={printer.name}>
                      {printer.displayName || printer.name}
                    </option>
                  ))}
                </select>
              </label>
            )}
            {connection === 'tcp' && (
              <div className="grid grid-cols-[2fr_1fr] gap-3">
                <label className="block text-sm">
                  {t('settings.ipAddress')}
                  <input
                    data-field="ip"
                    value={config.ip ?? ''}
                    placeholder="192.168.1.100"
                    onChange={(event) => update('ip', event.target.value)}
                    className={`${inputClass} font-mono ${ipInvalid ? 'border-red-500 ring-2 ring-red-200' : 'border-neutral-300 dark:border-neutral-700'}`}
                  />
                </label>
                <label className="block text-sm">
                  {t('settings.port')}
                  <input
                    data-field="port"
                    type="number"
                    min={1}
                    max={65535}
                    value={config.port ?? ''}
                    placeholder="9100"
                    onChange={(event) => update('port', event.target.value === '' ? undefined : Number(event.target.value))}
                    className={`${inputClass} border-neutral-300 font-mono dark:border-neutral-700`}
                  />
                </label>
                <p className="col-span-2 text-xs text-neutral-500">
                  {t('settings.tcpConnAutoLabel')}: {t('settings.tcpConnAutoHint')}
                </p>
              </div>
            )}
            {connection === 'serial' && (
              <div className="grid grid-cols-2 gap-3">
                <label className="block text-sm">
                  {t('settings.port')}
                  <select value={config.serialPort ?? ''} onChange={(event) => update('serialPort', event.target.value)} className={`${inputClass} border-neutral-300 dark:border-neutral-700`}>
                    <option value="">{t('settings.selectPort')}</option>
                    {props.serialPorts.map((port) => (
                      <option key={port.path} value={port.path}>
                        {port.path}
                      </option>
                    ))}
                  </select>
                </label>
                <BaudRateSelect
                  label={t('settings.baudRate')}
                  rates={CARD_BAUD_RATES}
                  value={config.baudRate ?? 9600}
                  onChange={(rate) => update('baudRate', rate)}
                  selectClass={`${inputClass} border-neutral-300 dark:border-neutral-700`}
                />
              </div>
            )}
          </section>
          <section>
            <h4 className="mb-2 font-semibold">{t('settings.printerSectionLanguage')}</h4>
            <div className="mb-1 text-sm text-neutral-500">{t('settings.protocolLabel')}</div>
            <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
              {PROTOCOLS.map((protocol) => (
                <Choice key={protocol.id} testId={`protocol-${protocol.id}`} active={config.protocol === protocol.id} onClick={() => update('protocol', protocol.id)}>
                  <span className="block font-semibold">{protocol.labelKey ? t(systemLabelKey(protocol.labelKey)) : protocol.label}</span>
                  <span className="block text-xs opacity-75">{t(protocol.descKey)}</span>
                </Choice>
              ))}
            </div>
            {config.protocol !== 'browser' && (
              <div className="mt-3">
                <div className="mb-1 text-sm text-neutral-500">{t('settings.compatibilityModeLabel')}</div>
                <div className="grid grid-cols-3 gap-2">
                  {(['auto', 'compatible', 'advanced'] as const).map((mode) => (
                    <Choice key={mode} active={(config.compatibilityMode ?? 'auto') === mode} onClick={() => update('compatibilityMode', mode)}>
                      {t(`settings.compatibility${mode[0].toUpperCase()}${mode.slice(1)}`)}
                    </Choice>
                  ))}
                </div>
                <p className="mt-2 text-sm text-neutral-500">
                  {t('settings.compatibilityEffective')}: <span className="font-mono">{profile}</span>
                </p>
              </div>
            )}
          </section>
          <section>
            <h4 className="mb-2 font-semibold">{t('settings.printerSectionParameters')}</h4>
            <div className="mb-1 text-sm text-neutral-500">{t('settings.dpiLabel')}</div>
            <div className="mb-3 grid grid-cols-3 gap-2">
              {[203, 300, 600].map((dpi) => (
                <Choice key={dpi} active={(config.dpi ?? 203) === dpi} onClick={() => update('dpi', dpi)}>
                  {t(`settings.dpi${dpi}`)}
                </Choice>
              ))}
            </div>
            {config.protocol === 'tspl' && (
              <label className="block max-w-xs text-sm">
                {t('settings.mediaGap')}
                <input
                  type="number"
                  min={0}
                  max={20}
                  step={0.1}
                  value={(config.gapMm as number | undefined) ?? 2}
                  onChange={(event) => update('gapMm', Number(event.target.value))}
                  className={`${inputClass} border-neutral-300 font-mono dark:border-neutral-700`}
                />
              </label>
            )}
            {config.protocol === 'image' && (
              <div className="mt-2">
                <h5 className="mb-1 text-sm font-semibold">{t('settings.printerSectionGraphics')}</h5>
                <div className="mb-1 text-sm text-neutral-500">{t('settings.ramCacheLabel')}</div>
                <div className="mb-3 grid grid-cols-3 gap-2">
                  {(['auto', 'on', 'off'] as const).map((mode) => (
                    <Choice key={mode} active={((config.ramCache as string | undefined) ?? 'auto') === mode} onClick={() => update('ramCache', mode)}>
                      {t(`settings.ramCache${mode[0].toUpperCase()}${mode.slice(1)}`)}
                    </Choice>
                  ))}
                </div>
                <div className="mb-1 text-sm text-neutral-500">{t('settings.gfEncodingLabel')}</div>
                <div className="grid grid-cols-2 gap-2">
                  <Choice active={config.z64 !== true} onClick={() => update('z64', false)}>{t('settings.gfEncodingRle')}</Choice>
                  <Choice active={config.z64 === true} onClick={() => update('z64', true)}>{t('settings.gfEncodingZ64')}</Choice>
                </div>
              </div>
            )}
          </section>
          <div className="flex flex-wrap gap-2">
            <button type="button" disabled={detecting || testing} onClick={() => void detect()} className="flex min-h-11 items-center gap-2">
              {detecting ? <Loader2 size={18} className="animate-spin" /> : <ScanSearch size={18} />}
              {detecting ? t('settings.detectingCapabilities') : t('settings.detectCapabilities')}
            </button>
            <button type="button" disabled={detecting || testing} onClick={() => void testPrint()} className="flex min-h-11 items-center gap-2">
              {testing ? <Loader2 size={18} className="animate-spin" /> : <Printer size={18} />} {t('settings.testPrint')}
            </button>
          </div>
          {detection && (
            <div className="rounded-xl bg-neutral-50 p-3 text-sm dark:bg-neutral-800">
              {detection.detected ? (
                <>
                  <div className="font-mono">
                    {[detection.protocol?.toUpperCase(), detection.model, detection.dpi ? `${detection.dpi} DPI` : undefined, statusKey ? t(statusKey) : undefined]
                      .filter(Boolean)
                      .join(' · ')}
                  </div>
                  {detection.statusAnswers === 'cannot-prove' && (
                    <div data-status-answers="cannot-prove" className="text-amber-700 dark:text-amber-400">
                      {t('printer.answersUnconfirmable')}
                    </div>
                  )}
                  <div className="text-neutral-500">
                    {detection.cached ? t('settings.capabilityCached') : t('settings.capabilityLive')}
                    {detection.firmware ? ` · ${t('settings.capabilityFirmware')}: ${detection.firmware}` : ''}
                  </div>
                </>
              ) : (
                <>
                  <div>{detection.source === 'unavailable' ? t('settings.capabilityUnavailable') : t('settings.capabilityFailed')}</div>
                  {detection.evidence?.[0] && <div className="text-neutral-500">{detection.evidence[0]}</div>}
                </>
              )}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
