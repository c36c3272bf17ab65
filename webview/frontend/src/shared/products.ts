// Product rows of the station database as the product list and the selection dialog read them.

import type { TextFn } from '../i18n/useTexts';

export interface Product {
  id: number | string;
  name?: string;
  article?: string | null;
  exp_date?: number | null;
  portion_container_id?: number | string | null;
  box_container_id?: number | string | null;
  portion_weight?: number | null;
  close_box_counter?: number | null;
  templates_pack_label?: number | string | null;
  templates_box_label?: number | string | null;
  extra_data?: unknown;
  [key: string]: unknown;
}

export interface Container {
  id: number | string;
  name?: string;
  weight?: number;
}

/** Case-insensitive match on name or article; an empty search keeps every product in order. */
export function filterProducts<T extends Product>(products: readonly T[], search: string): T[] {
  if (search === '') return [...products];
  const needle = search.toLowerCase();
  return products.filter(
    (product) =>
      String(product.name ?? '').toLowerCase().includes(needle) ||
      (typeof product.article === 'string' && product.article.toLowerCase().includes(needle)),
  );
}

const hasId = (value: unknown) => value !== null && value !== undefined && value !== '';

/** "—" without a container, its name and weight when one has exactly that id, else "#" and the id. */
export function containerText(id: unknown, containers: readonly Container[], t: TextFn): string {
  if (!hasId(id)) return '—';
  const container = containers.find((candidate) => candidate.id === id);
  if (container) return `${container.name ?? ''} (${container.weight ?? 0} ${t('products.gram')})`;
  return `#${String(id)}`;
}

/** The product's extra data as an object with keys, or null (a text is parsed as JSON). */
export function extraDataObject(value: unknown): Record<string, unknown> | null {
  let parsed = value;
  if (typeof value === 'string') {
    try {
      parsed = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  return Object.keys(parsed).length > 0 ? (parsed as Record<string, unknown>) : null;
}

export function valueText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}
