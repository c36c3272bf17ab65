// Refusals of the stick roads: the back end says them in Russian with the file's path after
// them, and the page tells them in its own language, saying what was and was not done.

const SILENT_STICK = 'Накопитель не отвечает: ';
const NOT_A_FILE = 'Это не файл: ';

type Translate = (key: string, values?: Record<string, string | number>) => string;

/** The import's refusal as the operator reads it; any other refusal stands as the back end said it. */
export function importRefusalText(message: string, t: Translate): string {
  if (message.startsWith(SILENT_STICK)) return t('import.stickSilent', { path: message.slice(SILENT_STICK.length) });
  if (message.startsWith(NOT_A_FILE)) return t('import.notAFile', { path: message.slice(NOT_A_FILE.length) });
  return message;
}

/** The export's refusal as the operator reads it; any other refusal stands as the back end said it. */
export function exportRefusalText(message: string, t: Translate): string {
  if (message.startsWith(SILENT_STICK)) return t('export.stickSilent', { path: message.slice(SILENT_STICK.length) });
  return message;
}
