// Touch keypad for digits (the operator's PIN); the caller owns the value.

import { keypadValue } from './calendar';
import { Modal } from './Modal';
import { DialogHeader } from '../shared/ui';

const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'C', '0', '⌫'];

export interface NumericKeypadProps {
  value: string;
  onUpdate: (value: string) => void;
  onClose: () => void;
  title?: string;
  mask?: boolean;
  confirmLabel?: string;
  onConfirm?: () => void;
}

export default function NumericKeypad({
  value,
  onUpdate,
  onClose,
  title = 'Введите данные',
  mask = false,
  confirmLabel = 'OK',
  onConfirm,
}: NumericKeypadProps) {
  const shown = value === '' ? '_' : mask ? '•'.repeat(value.length) : value;
  return (
    <Modal layer={300} className="w-full max-w-sm p-5">
      <DialogHeader title={title} onClose={onClose} />
      <div
        data-testid="keypad-display"
        className="mb-4 rounded-xl bg-neutral-100 px-4 py-3 text-center font-mono text-3xl tracking-widest dark:bg-neutral-800"
      >
        {shown}
      </div>
      <div className="grid grid-cols-3 gap-2">
        {KEYS.map((key) => (
          <button
            key={key}
            type="button"
            className="h-16 text-2xl font-semibold"
            onClick={() => onUpdate(keypadValue(value, key))}
          >
            {key}
          </button>
        ))}
      </div>
      <button
        type="button"
        className="mt-4 h-14 w-full !bg-emerald-600 text-lg font-semibold text-white hover:!bg-emerald-700"
        onClick={onConfirm ?? onClose}
      >
        {confirmLabel}
      </button>
    </Modal>
  );
}
