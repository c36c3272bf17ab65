// The settings' scale: how it is connected (serial port, network or the simulator), where, and
// its protocol settings. Refused fields are marked once a save was refused.

import type { ScaleProtocol, SerialPort } from '../../bridge/channelMap';
import { useTexts } from '../../i18n/useTexts';
import { BaudRateSelect } from '../../shared/ui';
import { scaleFieldClass, ScaleFieldMessage, ScaleNumberField } from './ScaleFields';
import { ScaleProtocolFields } from './ScaleProtocolFields';
import { inputClass, sectionClass } from './settingsClasses';
import { SCALE_BAUD_RATES, scaleFieldErrors, scaleFileDamage, type ScaleConfig } from './settingsRules';

const SCALE_TYPES = [
  ['serial', 'settings.serial'],
  ['tcp', 'settings.tcp'],
  ['simulator', 'settings.simulator'],
] as const;

export interface ScaleSectionProps {
  scale: ScaleConfig;
  onChange: (patch: Partial<ScaleConfig>) => void;
  /** Whether a save was refused, so the refused fields are marked. */
  checked: boolean;
  serialPorts: SerialPort[];
  protocols: ScaleProtocol[];
  reload: () => Promise<void>;
}

export function ScaleSection({ scale, onChange, checked, serialPorts, protocols, reload }: ScaleSectionProps) {
  const { t } = useTexts();
  const errors = checked ? scaleFieldErrors(scale) : [];
  const damage = scaleFileDamage(scale);
  return (
    <section className={sectionClass}>
      <h2 className="text-lg font-semibold">{t('settings.scales')}</h2>
      <p className="mb-3 text-sm text-neutral-500">{t('settings.scalesDesc')}</p>
      {damage !== null && (
        <p role="alert" data-testid="scale-file-damaged" className="mb-3 rounded-xl border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-200">
          {t('settings.scaleFileDamaged')}
          <span className="mt-1 block text-xs break-words">{damage}</span>
        </p>
      )}
      <div className="mb-1 text-sm text-neutral-500">{t('settings.connectionInterface')}</div>
      <div className="mb-4 grid grid-cols-3 gap-2">
        {SCALE_TYPES.map(([type, key]) => (
          <button
            key={type}
            type="button"
            data-scale-type={type}
            aria-pressed={scale.type === type}
            onClick={() => onChange(type === 'simulator' ? { type, protocolId: 'simulator' } : { type })}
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
              <button type="button" onClick={() => void reload()} className="!bg-transparent !p-0 text-xs text-emerald-600">
                {t('settings.refresh')}
              </button>
            </span>
            <select data-scale-field="path" value={scale.path ?? ''} onChange={(event) => onChange({ path: event.target.value })} className={scaleFieldClass(errors, 'path')}>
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
            <ScaleFieldMessage errors={errors} field="path" />
          </label>
          <BaudRateSelect label={t('settings.baudRate')} rates={SCALE_BAUD_RATES} value={scale.baudRate} onChange={(rate) => onChange({ baudRate: rate })} selectClass={inputClass} />
        </div>
      )}
      {scale.type === 'tcp' && (
        <div className="mb-4 grid grid-cols-[2fr_1fr] gap-3">
          <label className="block text-sm">
            {t('settings.ipAddress')}
            <input data-scale-field="host" value={scale.host ?? ''} onChange={(event) => onChange({ host: event.target.value })} className={scaleFieldClass(errors, 'host')} />
            <ScaleFieldMessage errors={errors} field="host" />
          </label>
          <ScaleNumberField label={t('settings.port')} field="port" scale={scale} onChange={onChange} errors={errors} />
        </div>
      )}
      <ScaleProtocolFields scale={scale} onChange={onChange} protocols={protocols} errors={errors} />
    </section>
  );
}
