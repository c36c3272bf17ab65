// The page rasteriser on every case of tests/support/refused_labels.json (the labels both
// rasterisers refuse, and the heavy ones both draw), on a canvas that draws nothing (the
// rasteriser's own work is what is timed: encoding the symbols, checking the budget, laying out),
// case by case beside the station rasteriser's time for the same case from its benchmark's JSON:
//   MORVENKAST_TEST_SOURCE_DIR=$PWD build/bench/native_raster/native_raster_bench \
//       --benchmark_filter='^[^B]' --benchmark_out=/tmp/native.json
//   cd webview/frontend && npx vite-node ../../bench/web_raster/shared_cases.ts -- /tmp/native.json
// Goals: each case within 3x the station rasteriser's time on the same machine, and every label
// the page draws done within 500 ms. bench/web_raster/page_labels.mjs times the heavy labels in
// the page itself, from the press.
import { readFileSync } from 'node:fs';
import refusedLabels from '../../tests/support/refused_labels.json';
import { renderWebviewBitmap } from '../../webview/frontend/src/print/raster/renderBitmap';
import { countingSurface } from '../../webview/frontend/tests/support/countingSurface';
import { type RefusedCase, refusedLabel } from '../../webview/frontend/tests/support/refusedLabels';

const RUNS = 5;
const RATIO_GOAL = 3;
const DRAWN_GOAL_MS = 500;

function nativeTimes(path: string | undefined): Map<string, number> {
  if (!path) return new Map();
  const report = JSON.parse(readFileSync(path, 'utf8')) as { benchmarks: { name: string; real_time: number; time_unit: string }[] };
  const scale: Record<string, number> = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
  return new Map(report.benchmarks.map((b) => [b.name, b.real_time * scale[b.time_unit]]));
}

/** The median time of the case and whether the page drew it. */
async function timeCase(c: RefusedCase): Promise<{ ms: number; drawn: boolean }> {
  const { doc, data } = refusedLabel(c);
  const times: number[] = [];
  let drawn = false;
  for (let run = 0; run < RUNS; run += 1) {
    const started = performance.now();
    drawn = await renderWebviewBitmap({ config: { dpi: 203, protocol: 'epl' }, doc, data }, {}, countingSurface().surface).then(
      () => true,
      () => false,
    );
    times.push(performance.now() - started);
  }
  return { ms: times.sort((a, b) => a - b)[Math.floor(RUNS / 2)], drawn };
}

const native = nativeTimes(process.argv.slice(2).find((arg) => arg !== '--'));
let overRatio = 0;
let slowDrawn = 0;
const cell = (ms: number | undefined) => (ms === undefined ? '—'.padStart(10) : `${ms.toFixed(2).padStart(8)} ms`);
console.log(`${'page'.padStart(11)} ${'station'.padStart(11)} ${'ratio'.padStart(8)}  verdict  case`);
for (const c of (refusedLabels as { cases: RefusedCase[] }).cases) {
  const { ms, drawn } = await timeCase(c);
  const station = native.get(c.name);
  const ratio = station === undefined ? undefined : ms / station;
  const marks: string[] = [];
  if (ratio !== undefined && ratio > RATIO_GOAL) {
    overRatio += 1;
    marks.push(`over ${RATIO_GOAL}x`);
  }
  if (drawn && ms > DRAWN_GOAL_MS) {
    slowDrawn += 1;
    marks.push(`over ${DRAWN_GOAL_MS} ms`);
  }
  const shownRatio = ratio === undefined ? '—' : `${ratio.toFixed(1)}x`;
  console.log(`${cell(ms)}  ${cell(station)} ${shownRatio.padStart(8)}  ${drawn ? 'drawn  ' : 'refused'}  ${c.name}${marks.length ? `  (${marks.join(', ')})` : ''}`);
}
if (native.size > 0) console.log(`${overRatio} case(s) over ${RATIO_GOAL}x the station rasteriser's time`);
console.log(`${slowDrawn} drawn label(s) over ${DRAWN_GOAL_MS} ms`);
