// An import refused because the stick stopped answering: the back end says it in Russian with the
// file's path after it, and the page tells it in its own language, saying nothing was imported.

const SILENT_STICK = 'Накопитель не отвечает: ';

/** The import's refusal as the operator reads it; any other refusal stands as the back end said it. */
export function importRefusalText(message: string, t: (key: string, values?: Record<string, string | number>) => string): string {
  return message.startsWith(SILENT_STICK) ? t('import.stickSilent', { path: message.slice(SILENT_STICK.length) }) : message;
}
