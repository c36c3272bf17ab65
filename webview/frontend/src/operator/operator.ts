// The operator record as the back end sends it, and the texts of a refused operator switch.

import type { TextFn } from '../i18n/useTexts';

export interface Operator {
  uuid: string;
  full_name: string;
  short_code?: string;
  has_pin?: boolean;
}

export interface LogoutReply {
  ok: boolean;
  reason?: string;
  openBoxCount?: number;
  openBoxNumber?: string | number | null;
  openPalletCount?: number;
}

export function asOperator(value: unknown): Operator | null {
  if (!value || typeof value !== 'object') return null;
  const record = value as Operator;
  return typeof record.uuid === 'string' ? record : null;
}

/** Lines of the dialog that tells why the operator cannot be switched now. */
export function switchBlockedLines(reply: LogoutReply, t: TextFn): string[] {
  const lines: string[] = [];
  if ((reply.openBoxCount ?? 0) > 0) {
    const num = reply.openBoxNumber;
    lines.push(t('operator.switchBlockedBox', { num: num === null || num === undefined || num === '' ? '?' : num }));
  }
  if ((reply.openPalletCount ?? 0) > 0) lines.push(t('operator.switchBlockedPallet'));
  if (lines.length === 0) lines.push(t('operator.switchBlockedGeneric'));
  return lines;
}
