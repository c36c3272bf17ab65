// The page rasteriser's time to refuse each template of tests/support/refused_labels.json, on a
// canvas that draws nothing (the refusal is what is timed, not the browser's drawing), beside
// the station rasteriser's time for the same case when its benchmark's JSON is given:
//   build-bench/bench/native_raster/native_raster_bench --benchmark_filter='^[^B]' \
//       --benchmark_out=/tmp/native.json
//   cd webview/frontend && npx vite-node ../../bench/web_raster/refusals.ts -- /tmp/native.json
// Goal: each case within 3x the station rasteriser's time on the same machine.
import { readFileSync } from 'node:fs';
import refusedLabels from '../../tests/support/refused_labels.json';
import { renderWebviewBitmap } from '../../webview/frontend/src/print/raster/renderBitmap';
import { countingSurface } from '../../webview/frontend/tests/support/countingSurface';
import { type RefusedCase, refusedLabel } from '../../webview/frontend/tests/support/refusedLabels';

const RUNS = 5;
const GOAL = 3;

function nativeTimes(path: string | undefined): Map<string, number> {
  if (!path) return new Map();
  const report = JSON.parse(readFileSync(path, 'utf8')) as { benchmarks: { name: string; real_time: number; time_unit: string }[] };
  const scale: Record<string, number> = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
  return new Map(report.benchmarks.map((b) => [b.name, b.real_time * scale[b.time_unit]]));
}

async function timeCase(c: RefusedCase): Promise<number> {
  const { doc, data } = refusedLabel(c);
  const times: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const started = performance.now();
    await renderWebviewBitmap({ config: { dpi: 203, protocol: 'epl' }, doc, data }, {}, countingSurface().surface).catch(() => undefined);
    times.push(performance.now() - started);
  }
  return times.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
}

const native = nativeTimes(process.argv.slice(2).find((arg) => arg !== '--'));
let over = 0;
for (const c of (refusedLabels as { cases: RefusedCase[] }).cases) {
  const page = await timeCase(c);
  const station = native.get(c.name);
  const ratio = station === undefined ? '' : `  ${(page / station).toFixed(2)}x`;
  if (station !== undefined && page > GOAL * station) over += 1;
  console.log(`${page.toFixed(1).padStart(9)} ms${station === undefined ? '' : `  station ${station.toFixed(1).padStart(9)} ms`}${ratio}  ${c.name}`);
}
if (over > 0) console.log(`${over} case(s) over ${GOAL}x the station rasteriser's time`);
