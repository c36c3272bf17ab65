// Weight tolerance of fixed-weight products.

import type { StationProduct } from './stationTypes';

const grams = (value: unknown) => {
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
};

/** In range when min ≤ grams and (no maximum, or grams ≤ max); a maximum of 0 means none. */
export function weightInRange(weightKg: number, product: StationProduct | null): boolean {
  if (!product) return false;
  const weightGrams = weightKg * 1000;
  const max = grams(product.max_weight_grams);
  return weightGrams >= grams(product.min_weight_grams) && (max <= 0 || weightGrams <= max);
}

/** The same window in kg, for the station to keep where the screen prints by itself; no bound where the product sets none. */
export function toleranceWindow(product: StationProduct): { minKg: number | null; maxKg: number | null } {
  const min = grams(product.min_weight_grams);
  const max = grams(product.max_weight_grams);
  return { minKg: min > 0 ? min / 1000 : null, maxKg: max > 0 ? max / 1000 : null };
}

export function fixedWeightKg(product: StationProduct): number {
  return grams(product.fixed_weight_grams) / 1000;
}

/** The weight and the product's window in grams, `gram` being the page language's unit word. */
export function toleranceText(weightKg: number, product: StationProduct, gram: string): string {
  const max = grams(product.max_weight_grams);
  return `${Math.round(weightKg * 1000)} ${gram} (${grams(product.min_weight_grams)}–${max > 0 ? max : '∞'} ${gram})`;
}

/** A keypad entry as a whole number; anything unreadable counts as 0. */
export function wholeNumber(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) && value > 0 ? value : 0;
}
