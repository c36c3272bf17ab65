// What a ZPL label sent to the loopback printer shows: rendered to a picture by zpl-renderer-js
// and its barcodes read back by zxing-cpp's ZXingReader.
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { artifactsDir } from './station.mjs';

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));

/**
 * Renders each ZPL job (58 × 40 mm at 8 dots per mm unless given) to artifacts/<name>-<i>.png and
 * answers the pictures' paths.
 */
export async function renderZpl(jobs, name, { widthMm = 58, heightMm = 40, dpmm = 8 } = {}) {
  mkdirSync(artifactsDir, { recursive: true });
  const entries = jobs.map((zpl, i) => ({ zpl: String(zpl), widthMm, heightMm, dpmm, out: join(artifactsDir, `${name}-${i}.png`) }));
  const list = join(artifactsDir, `${name}.jobs.json`);
  writeFileSync(list, JSON.stringify(entries));
  await run(process.execPath, [join(here, 'render_zpl.mjs'), list], { timeout: 30_000 });
  return entries.map((entry) => entry.out);
}

/** Every barcode ZXingReader finds in the picture, in its order: { format, text }. */
export async function decodeBarcodes(picture) {
  const { stdout } = await run('ZXingReader', ['-1', picture], { timeout: 15_000 });
  // "-1" prints one `<file> <format> "<text>"` line per barcode, non-graphical characters escaped.
  return stdout
    .split('\n')
    .filter((line) => line.startsWith(`${picture} `))
    .map((line) => line.slice(picture.length + 1).match(/^(\S+) "(.*)"$/))
    .filter(Boolean)
    .map(([, format, text]) => ({ format, text }));
}
