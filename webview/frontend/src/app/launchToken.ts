// Whether the station takes this page's launch token, asked once before the station is shown.
// The token changes at every start, so a kept tab or bookmark carries one the station no longer
// takes; its calls are refused (403) before anything runs, and the refusal names the station's
// language so the page can say so in it.

import { TOKEN_HEADER, tokenFromFragment } from '../bridge/shellTransport';
import { LANGUAGES } from '../i18n/lookup';

export type LaunchTokenCheck = { taken: true } | { taken: false; language: string | null };

/** A harmless command, asked with the page's token (or none). */
const PROBE_COMMAND = 'desktop_get_version';

/** Reads the refusal's `language`; null when it names none the page has texts for. */
export function refusalLanguage(body: string): string | null {
  try {
    const language = (JSON.parse(body) as { language?: unknown })?.language;
    return typeof language === 'string' && (LANGUAGES as readonly string[]).includes(language) ? language : null;
  } catch {
    return null;
  }
}

/**
 * Asks the station with `token`. Only a refusal counts as "not taken": a station that cannot be
 * reached at all is the station's own screens' business (they say the shell is gone).
 */
export async function checkLaunchToken(token: string | null, fetcher: typeof fetch, baseUrl = '/'): Promise<LaunchTokenCheck> {
  try {
    const headers: Record<string, string> = { 'Content-Type': 'application/json' };
    if (token) headers[TOKEN_HEADER] = token;
    const response = await fetcher(`${baseUrl}ipc/${PROBE_COMMAND}`, { method: 'POST', headers, body: '{}' });
    // The answer is read whole either way: a fetch whose body is left unread stays open.
    const body = await response.text();
    if (response.status !== 403) return { taken: true };
    return { taken: false, language: refusalLanguage(body) };
  } catch {
    return { taken: true };
  }
}

/**
 * The launch token in what the operator pasted: the whole station page address ("…/#token=…"),
 * its fragment alone, or the bare token; null when it carries none.
 */
export function tokenFromAddress(text: string): string | null {
  const pasted = text.trim();
  const hash = pasted.indexOf('#');
  if (hash >= 0) return tokenFromFragment(pasted.slice(hash));
  return /^[A-Za-z0-9_-]+$/.test(pasted) ? pasted : null;
}
