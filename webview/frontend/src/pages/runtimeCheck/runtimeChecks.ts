// The readiness test of the runtime check page, separate from its screen.

import { isObject } from '../../shared/json';

export const STATUS_INITIAL = 'Инициализация Backend runtime…';
export const STATUS_PASSED = 'Backend storage, SQLite, scale worker, сеть, HTTP-вход и TCP-печать готовы';

export interface BatchReplies {
  scaleConfig: unknown;
  numberingConfig: unknown;
  printerConfig: unknown;
  counters: unknown;
  network: unknown;
  ingress: unknown;
}

/** The first failed check's message, or null when the back end is complete and running. */
export function firstFailure(replies: BatchReplies): string | null {
  if (!isObject(replies.scaleConfig) || !isObject(replies.numberingConfig) || !isObject(replies.printerConfig)) {
    return 'Backend storage вернул некорректную конфигурацию';
  }
  if (!isObject(replies.counters)) return 'Операционный SQLite вернул некорректные счётчики';
  if (!isObject(replies.network) || replies.network.workerRunning !== true) return 'Фоновый сетевой worker не запущен';
  if (!isObject(replies.ingress) || replies.ingress.workerRunning !== true) return 'HTTP-вход синхронизации не запущен';
  return null;
}

/** "connected" or "disconnected" from an object's `status` or a plain text; anything else: null. */
export function serverStatusOf(value: unknown): 'connected' | 'disconnected' | null {
  const status = isObject(value) ? value.status : value;
  return status === 'connected' || status === 'disconnected' ? status : null;
}

export function num(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function kib(bytes: unknown): number {
  return Math.round(num(bytes) / 1024);
}

export function mib(bytes: unknown): number {
  return Math.round((num(bytes) / (1024 * 1024)) * 10) / 10;
}
