// The scale form's fields with their refusals: a refused field is drawn in red with its message
// under it, once a save was refused for it.

import { useTexts } from '../../i18n/useTexts';
import { inputClass } from './settingsClasses';
import { numberOrEmpty, type ScaleConfig, type ScaleFieldError } from './settingsRules';

const refusalOf = (errors: ScaleFieldError[], field: string) => errors.find((error) => error.field === field);

export const scaleFieldClass = (errors: ScaleFieldError[], field: string) => `${inputClass} font-mono ${refusalOf(errors, field) ? '!border-red-500 ring-2 ring-red-200' : ''}`;

export function ScaleFieldMessage({ errors, field }: { errors: ScaleFieldError[]; field: string }) {
  const { t } = useTexts();
  const error = refusalOf(errors, field);
  return error ? (
    <span role="alert" data-field-error={field} className="mt-1 block text-xs text-red-600">
      {t('settings.fieldRequired', { field: t(error.labelKey) })}
    </span>
  ) : null;
}

export interface ScaleNumberFieldProps {
  label: string;
  field: 'port' | 'pollingInterval' | 'stabilityCount';
  scale: ScaleConfig;
  onChange: (patch: Partial<ScaleConfig>) => void;
  errors: ScaleFieldError[];
}

export function ScaleNumberField({ label, field, scale, onChange, errors }: ScaleNumberFieldProps) {
  return (
    <label className="block text-sm">
      {label}
      <input data-scale-field={field} type="number" value={scale[field] ?? ''} onChange={(event) => onChange({ [field]: numberOrEmpty(event.target.value) })} className={scaleFieldClass(errors, field)} />
      <ScaleFieldMessage errors={errors} field={field} />
    </label>
  );
}
