// How the print road calls back-end commands, and what a failed delivery call means: a refusal by
// the back end is a failed print unless the back end says the label may have reached the printer
// (an unconfirmed delivery); no answer at all (connection lost, time-out, garbled reply) leaves
// open whether the job was taken. Either uncertain print must not be sent again unasked.

import { CommandRefusedError, type PrinterHeld } from '../../bridge/shellTransport';

export type { PrinterHeld };

export type CommandCall = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export type PrintOutcome = 'sent' | 'failed' | 'uncertain';

export interface PrintLog {
  log(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

export function callWithPayload(call: CommandCall, command: string, payload: unknown): Promise<unknown> {
  return call(command, { payload });
}

export function deliveryFailureOutcome(error: unknown): PrintOutcome {
  if (!(error instanceof CommandRefusedError)) return 'uncertain';
  return error.delivery === 'uncertain' ? 'uncertain' : 'failed';
}

/** Why a printer holds a label it has, when the refusal says so. */
export function deliveryHeld(error: unknown): PrinterHeld | undefined {
  return error instanceof CommandRefusedError && error.held ? error.held : undefined;
}

/** What became of one label print, with the reason when it was not sent. */
export interface LabelPrintResult {
  outcome: PrintOutcome;
  reason?: string;
  /** The printer has the label and holds it (paused, out of paper, open); outcome 'uncertain'. */
  held?: PrinterHeld;
  /**
   * The label was refused before anything went to the printer (outcome 'failed'): drawing its
   * template ended in a refusal, which the same template and data meet again on any printer.
   */
  refused?: true;
}

/** A label the rasteriser would not draw: the template's fault, never the printer's. */
export class LabelRefusedError extends Error {
  constructor(readonly cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause));
  }
}

/** The drawing's result, or its failure as the label's refusal. */
export async function drawn<T>(draw: () => T | Promise<T>): Promise<T> {
  try {
    return await draw();
  } catch (error) {
    throw new LabelRefusedError(error);
  }
}

/** A delivery whose outcome is not 'sent' carries the reason for the log. */
export class DeliveryError extends Error {
  readonly held: PrinterHeld | undefined;
  constructor(
    readonly outcome: PrintOutcome,
    readonly cause: unknown,
  ) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.held = deliveryHeld(cause);
  }
}
