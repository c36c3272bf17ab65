// Byte helpers the raster encoders share: the hexadecimal byte table, ASCII text as bytes, joining
// parts into one stream, Base64 and the common stream limit.

/** The 256 two-digit upper-case hexadecimal texts, built once. */
export const HEX_BYTES: readonly string[] = Object.freeze(
  Array.from({ length: 256 }, (_, value) => value.toString(16).toUpperCase().padStart(2, '0')),
);

/** Hexadecimal byte text of `bytes[start, end)`. */
export function hexText(bytes: Uint8Array, start = 0, end = bytes.length): string {
  const parts = new Array<string>(Math.max(0, end - start));
  for (let index = start; index < end; index += 1) parts[index - start] = HEX_BYTES[bytes[index]];
  return parts.join('');
}

/** Streams are ASCII; a character outside it would be a fault of the caller, so it is refused. */
export function asciiBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    if (code > 0x7f) throw new Error(`printer stream text must be ASCII: ${JSON.stringify(text.slice(index, index + 8))}`);
    bytes[index] = code;
  }
  return bytes;
}

export function joinBytes(parts: ReadonlyArray<Uint8Array | string>): Uint8Array {
  const chunks = parts.map((part) => (typeof part === 'string' ? asciiBytes(part) : part));
  const total = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const joined = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.length;
  }
  return joined;
}

/** Every printer-language stream made in the page stays within 16 MiB. */
export const STREAM_LIMIT = 16 * 1024 * 1024;

const BASE64_CHUNK = 32_768;

/** Standard Base64 with padding; converted in chunks so large bitmaps stay within call limits. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let start = 0; start < bytes.length; start += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(start, start + BASE64_CHUNK));
  }
  return btoa(binary);
}

/** A number from a configuration value (numeric text accepted), or the fallback. */
export function configNumber(value: unknown, fallback: number): number {
  if (value === null || value === undefined || value === '') return fallback;
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? number : fallback;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export function padNumber(value: number, width: number): string {
  return String(value).padStart(width, '0');
}
