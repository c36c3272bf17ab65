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
  /** The screen that shows the open box ("weighing", "fixed_weight"), or null when none does. */
  openBoxScreen?: string | null;
  openPalletCount?: number;
}

export function asOperator(value: unknown): Operator | null {
  if (!value || typeof value !== 'object') return null;
  const record = value as Operator;
  return typeof record.uuid === 'string' ? record : null;
}

/** The page of the screen that shows an open box, by the station's name of that screen. */
export function openBoxPage(reply: LogoutReply): 'weighing' | 'fixedWeight' | null {
  if ((reply.openBoxCount ?? 0) === 0) return null;
  return reply.openBoxScreen === 'weighing' ? 'weighing' : reply.openBoxScreen === 'fixed_weight' ? 'fixedWeight' : null;
}

/** Lines of the dialog that tells why the operator cannot be switched now. */
export function switchBlockedLines(reply: LogoutReply, t: TextFn): string[] {
  const lines: string[] = [];
  if ((reply.openBoxCount ?? 0) > 0) {
    const num = reply.openBoxNumber;
    const shown = num === null || num === undefined || num === '' ? '?' : num;
    // The box is named with the screen that shows it: the operator is not sent to look for it.
    const page = openBoxPage(reply);
    lines.push(page ? t('operator.switchBlockedBoxOn', { num: shown, screen: t(`sidebar.${page}`) }) : t('operator.switchBlockedBox', { num: shown }));
  }
  if ((reply.openPalletCount ?? 0) > 0) lines.push(t('operator.switchBlockedPallet'));
  if (lines.length === 0) lines.push(t('operator.switchBlockedGeneric'));
  return lines;
}
