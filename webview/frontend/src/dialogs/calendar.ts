// Month grid arithmetic of the date picker: weeks start on Monday.

export const MONTH_NAMES = [
  'Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь',
  'Июль', 'Август', 'Сентябрь', 'Октябрь', 'Ноябрь', 'Декабрь',
];
export const WEEKDAY_NAMES = ['Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб', 'Вс'];

export interface ShownMonth {
  year: number;
  month: number; // 0..11
}

/** Empty cells before the 1st: how many days the 1st lies after Monday. */
export function leadingBlanks({ year, month }: ShownMonth): number {
  return (new Date(year, month, 1).getDay() + 6) % 7;
}

export function daysInMonth({ year, month }: ShownMonth): number {
  return new Date(year, month + 1, 0).getDate();
}

export function shiftMonth({ year, month }: ShownMonth, delta: number): ShownMonth {
  const index = year * 12 + month + delta;
  return { year: Math.floor(index / 12), month: ((index % 12) + 12) % 12 };
}

export function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Keypad editing: digits append, "C" clears, "⌫" drops the last character. */
export function keypadValue(value: string, key: string): string {
  if (key === 'C') return '';
  if (key === '⌫') return value.slice(0, -1);
  return value + key;
}
