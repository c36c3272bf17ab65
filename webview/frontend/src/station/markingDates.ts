// Dates on labels: the marking date, the expiry date after the shelf life, and their texts.

export function addDays(date: Date, days: number): Date {
  const result = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  result.setDate(result.getDate() + (Number.isFinite(days) ? days : 0));
  return result;
}

export function shelfLifeDays(expDate: unknown): number {
  const days = Number(expDate);
  return Number.isFinite(days) ? days : 0;
}

/** 05.03.2026: two-digit day and month, four-digit year. */
export function dottedDate(date: Date): string {
  const two = (value: number) => String(value).padStart(2, '0');
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${String(date.getFullYear()).padStart(4, '0')}`;
}

/** A job's "year-month-day" marking date as local midnight, or null when it is not a date. */
export function localDate(text: unknown): Date | null {
  if (typeof text !== 'string') return null;
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(text.trim());
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date.getMonth() === Number(match[2]) - 1 ? date : null;
}

export function today(): Date {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}
