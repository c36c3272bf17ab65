// What a row of the owed list says of its label, in the page's language: one reason line or two
// (the question before a copy, a held label's stop), each with the raw cause beneath only where
// it tells more than the words (a printer's own error text). A pack's row and a box's name their
// item; a job the operator cancelled in the print queue is told as that, not by the queue's
// stored English.

import { heldInStoredError, holdText } from './labelName';
import { shownLabelReason } from './labelReason';
import { isBoxRow, type UnlabelledPack, unlabelledReason, unsentReasonKey } from './unlabelledPacks';

type Translate = (key: string, values?: Record<string, string | number>) => string;

export interface OwedLine {
  text: string;
  /** The raw cause beneath the words, for whoever looks into it. */
  cause?: string;
}

export interface OwedRowWords {
  /** The label may be on paper: its print is asked as a copy. */
  uncertain: boolean;
  /** Why its printer holds it ('paused', …), or null. */
  held: string | null;
  /** Its printer held it and answered ready since: it should have come out. */
  released: boolean;
  lines: OwedLine[];
}

export interface OwedRowView {
  /** What the row's last print from the list answered, if it gave no label. */
  known?: string;
  /** The list's heading text key: a stopped station's row says so itself beside other reasons. */
  heading: string;
  /** The operator is asked whether to print a copy of it. */
  asking: boolean;
  /** The pack printer's chip reads ready. */
  printerReady: boolean;
}

export function owedRowWords(row: UnlabelledPack, view: OwedRowView, t: Translate): OwedRowWords {
  const box = isBoxRow(row);
  const num = row.number;
  const { kind, stored } = unlabelledReason(row, view.known);
  const unsent = stored === null ? unsentReasonKey(row) : null;
  const uncertain = stored === null && kind === 'uncertain';
  // A label its printer holds comes out once the printer is ready; the pack printer's chip
  // reading ready since says it should have come out.
  const held = uncertain ? heldInStoredError(row.label_uncertain) : null;
  const released = held !== null && !box && view.printerReady;
  const stopped = stored === null && unsent === null && !uncertain && view.heading !== 'ws.unlabelled.text';
  const lines: OwedLine[] = [];
  const line = (text: string, cause?: string | null) => lines.push(cause ? { text, cause } : { text });
  if (view.asking) line(t(held !== null && !released ? 'ws.unlabelled.heldCopyQuestion' : 'ws.unlabelled.printCopyQuestion'));
  if (stopped) line(t(box ? 'ws.unlabelled.boxStoppedReason' : 'ws.unlabelled.stoppedReason', { num }));
  if (unsent) line(t(unsent, { num }));
  if (uncertain && !view.asking && held === null) line(t(box ? 'ws.unlabelled.boxUncertainReason' : 'ws.unlabelled.uncertainReason', { num }), row.label_uncertain);
  if (!view.asking && released) line(t('ws.unlabelled.releasedReason', { num }));
  if (!view.asking && held !== null && !released) line(t(box ? 'ws.unlabelled.boxHeldReason' : 'ws.unlabelled.heldReason', { num, hold: holdText(held, t) }));
  if (stored !== null) {
    const failed = box ? 'ws.unlabelled.boxPrintFailed' : 'ws.unlabelled.printFailed';
    // Its newest job was cancelled in the print queue: the queue's stored words are its own.
    if (view.known === undefined && row.label_job_state === 'cancelled' && stored === row.label_failure) {
      line(t(failed, { num, error: t('ws.labelReason.cancelled') }));
    } else {
      const reason = shownLabelReason(stored, t);
      line(t(failed, { num, error: reason.text }), reason.cause !== reason.text ? reason.cause.trim() : null);
    }
  }
  return { uncertain, held, released, lines };
}
