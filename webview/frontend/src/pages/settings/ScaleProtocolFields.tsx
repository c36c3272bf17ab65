// The scale's protocol settings: the protocol with its description, the stability presets and the
// polling interval and stability count they set.

import type { ScaleProtocol } from '../../bridge/channelMap';
import { useTexts } from '../../i18n/useTexts';
import { ScaleNumberField } from './ScaleFields';
import { inputClass } from './settingsClasses';
import { STABILITY_PRESETS, type ScaleConfig, type ScaleFieldError } from './settingsRules';

export interface ScaleProtocolFieldsProps {
  scale: ScaleConfig;
  onChange: (patch: Partial<ScaleConfig>) => void;
  protocols: ScaleProtocol[];
  errors: ScaleFieldError[];
}

/**
 * A protocol's name or description in the page's language; the station's own words (a maker's
 * name, or a protocol the page does not know) where the page has none.
 */
function protocolText(t: (key: string) => string, id: string, part: 'name' | 'desc', station: string | undefined): string | undefined {
  const key = `scaleProtocol.${id}.${part}`;
  const text = t(key);
  return text === key ? station : text;
}

/** About how long a preset waits for a stable weight, in the page's units and number form. */
function presetWait(t: (key: string, values?: Record<string, string | number>) => string, lang: string, ms: number): string {
  if (ms < 1000) return t('settings.presetWaitMs', { n: ms });
  return t('settings.presetWaitS', { n: (ms / 1000).toLocaleString(lang) });
}

export function ScaleProtocolFields({ scale, onChange, protocols, errors }: ScaleProtocolFieldsProps) {
  const { t, lang } = useTexts();
  const chosenProtocol = protocols.find((protocol) => protocol.id === scale.protocolId);
  const protocolDescription = scale.protocolId === 'simulator' ? t('settings.simulatorDesc') : chosenProtocol && protocolText(t, chosenProtocol.id, 'desc', chosenProtocol.description);
  return (
    <>
      <h3 className="mb-2 font-semibold">{t('settings.protocolSettings')}</h3>
      <label className="mb-1 block text-sm">
        {t('settings.protocol')}
        <select value={scale.protocolId} disabled={scale.type === 'simulator'} onChange={(event) => onChange({ protocolId: event.target.value })} className={inputClass}>
          {!chosenProtocol && <option value={scale.protocolId}>{scale.protocolId}</option>}
          {protocols.map((protocol) => (
            <option key={protocol.id} value={protocol.id}>
              {protocolText(t, protocol.id, 'name', protocol.name)}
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
              onClick={() => onChange({ pollingInterval: preset.pollingInterval, stabilityCount: preset.stabilityCount })}
              className={`min-h-11 ${active ? '!bg-emerald-600 text-white' : ''}`}
            >
              <span className="block font-semibold">{t(preset.textKey)}</span>
              <span className="block text-xs opacity-75">{presetWait(t, lang, preset.pollingInterval * preset.stabilityCount)}</span>
            </button>
          );
        })}
      </div>
      <div className="grid grid-cols-2 gap-3">
        <ScaleNumberField label={t('settings.pollingMs')} field="pollingInterval" scale={scale} onChange={onChange} errors={errors} />
        <ScaleNumberField label={t('settings.stabilityCount')} field="stabilityCount" scale={scale} onChange={onChange} errors={errors} />
      </div>
    </>
  );
}
