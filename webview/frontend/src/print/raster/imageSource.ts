// How an image source of a label element becomes something the page can decode: addresses and
// data URLs stay, bare Base64 becomes a data URL of the type its first bytes show.

const KEPT_PREFIXES = ['data:', 'blob:', 'asset:', 'http:', 'https:'];
const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;
const TYPES: ReadonlyArray<[string, string]> = [
  ['/9j/', 'image/jpeg'],
  ['R0lGOD', 'image/gif'],
  ['UklGR', 'image/webp'],
  ['Qk', 'image/bmp'],
  ['PHN2Zy', 'image/svg+xml'],
  ['PD94bWwg', 'image/svg+xml'],
];

export function normalizeWebviewImageSource(source: string): string {
  const trimmed = source.trim();
  const lower = trimmed.toLowerCase();
  if (trimmed === '' || KEPT_PREFIXES.some((prefix) => lower.startsWith(prefix))) return trimmed;
  const compact = trimmed.replace(/\s+/g, '');
  if (compact.length >= 32 && BASE64.test(compact)) {
    const type = TYPES.find(([start]) => compact.startsWith(start))?.[1] ?? 'image/png';
    return `data:${type};base64,${compact}`;
  }
  return trimmed;
}
