// Tares and weights of packs and boxes, in kilograms unless named otherwise.

import type { StationSnapshot } from './stationTypes';

const grams = (value: unknown) => {
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
};

const hasId = (value: unknown) => value !== undefined && value !== null && value !== '';

/** Grams of the pack container (ids compared as text), else the product's portion weight, else 0. */
export function packTareGrams(snapshot: Pick<StationSnapshot, 'product' | 'containers'>): number {
  const id = snapshot.product.portion_container_id;
  const container = hasId(id) ? snapshot.containers.find((candidate) => String(candidate.id) === String(id)) : undefined;
  if (container) return grams(container.weight);
  return grams(snapshot.product.portion_weight);
}

/** Grams of the pack container alone, without the portion-weight fallback. */
export function packContainerGrams(snapshot: Pick<StationSnapshot, 'product' | 'containers'>): number {
  const id = snapshot.product.portion_container_id;
  const container = hasId(id) ? snapshot.containers.find((candidate) => String(candidate.id) === String(id)) : undefined;
  return container ? grams(container.weight) : 0;
}

/** Grams of the box container (ids compared as values), else 0. */
export function boxTareGrams(snapshot: Pick<StationSnapshot, 'product' | 'containers'>): number {
  const id = snapshot.product.box_container_id;
  const container = hasId(id) ? snapshot.containers.find((candidate) => candidate.id === id) : undefined;
  return container ? grams(container.weight) : 0;
}

export function netPackWeight(gross: number, snapshot: Pick<StationSnapshot, 'product' | 'containers'>): number {
  return Math.max(0, gross - packTareGrams(snapshot) / 1000);
}

export function boxGrossWeight(boxNet: number, snapshot: Pick<StationSnapshot, 'product' | 'containers'>): number {
  return boxNet + boxTareGrams(snapshot) / 1000;
}

/** Box limit of the product: `close_box_counter`, or 999,999 when it is 0 or absent. */
export function boxLimit(closeBoxCounter: unknown): number {
  const limit = Number(closeBoxCounter);
  return Number.isFinite(limit) && limit > 0 ? limit : 999_999;
}

export const kg3 = (value: number) => value.toFixed(3);
