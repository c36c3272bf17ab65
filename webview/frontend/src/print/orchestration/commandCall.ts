// How the print road calls back-end commands, and what a failed delivery call means: a refusal by
// the back end is a failed print; no answer at all (connection lost, time-out, garbled reply)
// leaves open whether the job was taken, so the print is uncertain and must not be sent again
// under another key.

import { CommandRefusedError } from '../../bridge/shellTransport';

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
  return error instanceof CommandRefusedError ? 'failed' : 'uncertain';
}

/** A delivery whose outcome is not 'sent' carries the reason for the log. */
export class DeliveryError extends Error {
  constructor(
    readonly outcome: PrintOutcome,
    readonly cause: unknown,
  ) {
    super(cause instanceof Error ? cause.message : String(cause));
  }
}
