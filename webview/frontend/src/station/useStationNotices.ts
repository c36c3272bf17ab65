// What a station screen tells the operator: the alert, which stays until it is closed, the
// question of a record refused beside another product's open box, and the short toast.

import { useCallback, useState } from 'react';
import { errorText } from '../bridge/errorReport';
import type { TextFn } from '../i18n/useTexts';
import { useToast } from '../shared/useToast';
import type { BoxElsewhere } from './packPrint';

export const TOAST_MS = 1_800;

/**
 * The alert: a plain text, or a text with the reason in the page's language and the raw cause it
 * came from (shown smaller beneath), or a finished piece of work (`tone: 'done'`, no warning).
 * `subject` names what the text is about (the label, by kind, number and product) above it.
 */
export type StationNotice = string | { text: string; subject?: string; reason?: string; cause?: string; tone?: 'done' };

export function useStationNotices(t: TextFn) {
  const [alert, setAlert] = useState<StationNotice | null>(null);
  // Stands until the operator answers it: closing that box here, or leaving it.
  const [boxElsewhere, setBoxElsewhere] = useState<BoxElsewhere | null>(null);
  const [toast, showToast] = useToast<string>(TOAST_MS);
  /** Shows a failure as the alert, after the error prefix. */
  const fail = useCallback((error: unknown) => setAlert(`${t('ws.errorPrefix')}: ${errorText(error)}`), [t]);
  return { alert, setAlert, fail, toast, showToast, boxElsewhere, setBoxElsewhere };
}
