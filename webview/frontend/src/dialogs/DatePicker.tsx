// Touch calendar for the marking date; the caller gets the chosen date on "OK".

import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useState } from 'react';
import { daysInMonth, leadingBlanks, MONTH_NAMES, sameDay, shiftMonth, WEEKDAY_NAMES, type ShownMonth } from './calendar';
import { Modal } from './Modal';
import { DialogHeader } from '../shared/ui';

export interface DatePickerProps {
  value: Date;
  onUpdate: (value: Date) => void;
  onClose: () => void;
  title?: string;
}

export default function DatePicker({ value, onUpdate, onClose, title = 'Выберите дату' }: DatePickerProps) {
  const [shown, setShown] = useState<ShownMonth>({ year: value.getFullYear(), month: value.getMonth() });
  const [chosen, setChosen] = useState(() => new Date(value.getFullYear(), value.getMonth(), value.getDate()));
  const today = new Date();
  const blanks = leadingBlanks(shown);
  const days = Array.from({ length: daysInMonth(shown) }, (_, i) => i + 1);
  return (
    <Modal layer={300} className="w-full max-w-md p-5">
      <DialogHeader title={title} onClose={onClose} />
      <div className="mb-2 flex items-center justify-between">
        <button type="button" aria-label="previous month" className="!p-2" onClick={() => setShown(shiftMonth(shown, -1))}>
          <ChevronLeft size={20} />
        </button>
        <span className="font-semibold">
          {MONTH_NAMES[shown.month]} {shown.year}
        </span>
        <button type="button" aria-label="next month" className="!p-2" onClick={() => setShown(shiftMonth(shown, 1))}>
          <ChevronRight size={20} />
        </button>
      </div>
      <div className="grid grid-cols-7 gap-1 text-center text-sm">
        {WEEKDAY_NAMES.map((name) => (
          <div key={name} className="py-1 font-medium text-neutral-500">
            {name}
          </div>
        ))}
        {Array.from({ length: blanks }, (_, i) => (
          <div key={`blank-${i}`} data-testid="blank-cell" />
        ))}
        {days.map((day) => {
          const date = new Date(shown.year, shown.month, day);
          const isChosen = sameDay(date, chosen);
          const isToday = sameDay(date, today);
          return (
            <button
              key={day}
              type="button"
              className={`!p-0 h-11 ${isChosen ? '!bg-emerald-600 text-white' : ''} ${isToday && !isChosen ? 'ring-2 ring-emerald-500' : ''}`}
              onClick={() => setChosen(date)}
            >
              {day}
            </button>
          );
        })}
      </div>
      <div className="mt-4 flex gap-2">
        <button
          type="button"
          className="h-12 flex-1"
          onClick={() => {
            const now = new Date();
            setChosen(now);
            setShown({ year: now.getFullYear(), month: now.getMonth() });
          }}
        >
          Сегодня
        </button>
        <button
          type="button"
          className="h-12 flex-1 !bg-emerald-600 font-semibold text-white"
          onClick={() => {
            onUpdate(chosen);
            onClose();
          }}
        >
          OK
        </button>
      </div>
    </Modal>
  );
}
