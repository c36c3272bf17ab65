// Uncaught errors and unhandled rejections of the page go to the back-end log as one line each.

import type { DesktopBridge } from './bridge';

const MAX_REPORT_LENGTH = 2000;

/** Text of an error for the log: name, message and stack on one line, at most 2000 characters. */
export function formatErrorReport(value: unknown): string {
  let text: string;
  if (value instanceof Error) {
    text = `${value.name}: ${value.message}\n${value.stack ?? ''}`;
  } else {
    text = String(value);
  }
  return text.replace(/[\r\n\0]+/g, ' ').slice(0, MAX_REPORT_LENGTH);
}

export function installErrorReport(target: Window, bridge: DesktopBridge): void {
  target.addEventListener('error', (event) => {
    bridge.send('log-to-main', {
      level: 'ERROR',
      event: 'renderer_error',
      message: formatErrorReport(event.error ?? event.message),
    });
  });
  target.addEventListener('unhandledrejection', (event) => {
    bridge.send('log-to-main', {
      level: 'ERROR',
      event: 'unhandled_rejection',
      message: formatErrorReport(event.reason),
    });
  });
}

/** The text of a failure for the operator: an error's message, else its text form. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return String(error);
}
