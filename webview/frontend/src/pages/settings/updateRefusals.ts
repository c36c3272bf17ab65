// The update section's refusals as the operator reads them. The back end and its updater say
// why in their own words (English for whoever reads logs, a few in Russian), wrapped in what
// was being done ("Не удалось скачать обновление: signature verification failed: …"). This is
// the one place that maps those words to a sentence in the page's language saying what was
// refused and why; the raw cause stands beneath it.

/** [the back end's words, the text key]; the first that matches wins. */
const RULES: ReadonlyArray<readonly [RegExp, string]> = [
  // Before the signature's words: a stick that stopped answering under the signature is no bad signature.
  [/the stick does not answer|Накопитель не отвечает/i, 'updates.refusal.stickSilent'],
  [/no release key was built in/i, 'updates.refusal.noKey'],
  [/no signature beside the installer/i, 'updates.refusal.unsigned'],
  [/signature key id does not match the public key/i, 'updates.refusal.otherKey'],
  [/signature does not match the data|trusted comment signature does not match/i, 'updates.refusal.changed'],
  [/legacy signatures are not accepted|(?:^|: )(?:decode |read installer |installer )?signature(?: encoding)?:|installer signature is larger/i, 'updates.refusal.badSignature'],
  [/size or SHA-256 mismatch/i, 'updates.refusal.digest'],
  [/not newer/i, 'updates.refusal.notNewer'],
  [/larger than the limit/i, 'updates.refusal.tooLarge'],
  [/Ожидается установщик/, 'updates.refusal.notInstaller'],
  [/Файл не найден/, 'updates.refusal.notFound'],
  [/^Это не файл/, 'updates.refusal.notAFile'],
  [/Не удалось запустить установщик/, 'updates.refusal.notStarted'],
  // The transfer's own word for a read that failed or waited out its limit is just "Read".
  [/transfer failed: Read\b|read timed out/i, 'updates.refusal.brokenOff'],
  [/Download request failed with status/i, 'updates.refusal.downloadRefused'],
  [/update transfer failed/i, 'updates.refusal.unreachable'],
  [/Update feed request failed with status|invalid update feed|invalid update version/i, 'updates.refusal.badFeed'],
  [/no update feed is configured/i, 'updates.refusal.noFeed'],
  [/Нет подготовленного обновления/, 'updates.refusal.noPending'],
  [/Обновление ещё не загружено/, 'updates.refusal.notDownloaded'],
];

/** The text key of a refusal, or null for words of no known kind. */
export function refusalKey(raw: string): string | null {
  for (const [words, key] of RULES) if (words.test(raw)) return key;
  return null;
}

export interface RefusalLines {
  /** What was refused and why, in the page's language. */
  text: string;
  /** The back end's words; empty when the text is already those words. */
  cause: string;
}

/** Words of no known kind stand as they are, with nothing beneath. */
export function refusalLines(raw: string, t: (key: string) => string): RefusalLines {
  const key = refusalKey(raw);
  return key ? { text: t(key), cause: raw } : { text: raw, cause: '' };
}
