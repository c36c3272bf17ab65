// The rows and cell texts of a table element, from the label data's `items`.

import { fillPlaceholders } from './placeholders';
import { isObject, type JsonObject } from '../../shared/json';

export interface TableColumn {
  key: string;
  title: string;
  widthRatio: number | null;
}

export function tableColumns(value: unknown): TableColumn[] {
  if (!Array.isArray(value)) return [];
  return value.map((column) => {
    const record = (typeof column === 'object' && column !== null ? column : {}) as JsonObject;
    const key = record.key === undefined || record.key === null ? '' : String(record.key);
    const title = record.title !== undefined && record.title !== null && record.title !== '' ? String(record.title) : key;
    const ratio = typeof record.widthRatio === 'number' && Number.isFinite(record.widthRatio) ? record.widthRatio : null;
    return { key, title, widthRatio: ratio };
  });
}

/** Column widths in dots: each its `widthRatio` per cent of the box, else an equal share. */
export function columnWidths(columns: readonly TableColumn[], boxWidth: number): number[] {
  return columns.map((column) => (boxWidth * (column.widthRatio ?? 100 / columns.length)) / 100);
}

const russian = new Intl.Collator('ru');

export function tableRows(items: unknown, sortBy: unknown, maxRows: unknown): JsonObject[] {
  if (!Array.isArray(items)) return [];
  let rows = items.filter(isObject);
  const text = (value: unknown) => (value === undefined || value === null ? '' : String(value));
  if (sortBy === 'name') rows = [...rows].sort((a, b) => russian.compare(text(a.name), text(b.name)));
  else if (sortBy === 'date') {
    rows = [...rows].sort((a, b) => {
      const left = text(a.production_date_batch);
      const right = text(b.production_date_batch);
      return left < right ? -1 : left > right ? 1 : 0;
    });
  }
  const limit = typeof maxRows === 'number' && Number.isFinite(maxRows) ? Math.floor(maxRows) : 0;
  return limit > 0 ? rows.slice(0, limit) : rows;
}

export function cellText(column: TableColumn, row: JsonObject): string {
  return fillPlaceholders(`{{${column.key}}}`, row);
}

/** How many rows of a given height fit below `top` inside a box ending at `bottom`. */
export function rowsThatFit(count: number, top: number, rowHeight: number, bottom: number): number {
  let fitted = 0;
  while (fitted < count && top + (fitted + 1) * rowHeight <= bottom) fitted += 1;
  return fitted;
}
