// Renders ZPL labels to PNG pictures with zpl-renderer-js, a renderer written apart from the
// station. Runs as its own process because the renderer keeps its runtime alive.
//
// usage: node render_zpl.mjs <jobs.json>
// jobs.json: [{"zpl": "...", "widthMm": 58, "heightMm": 40, "dpmm": 8, "out": "/path/a.png"}]
import { readFileSync, writeFileSync } from 'node:fs';
import { ready } from 'zpl-renderer-js';

const jobs = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const { api } = await ready;
for (const job of jobs) {
  writeFileSync(job.out, Buffer.from(await api.zplToBase64Async(job.zpl, job.widthMm, job.heightMm, job.dpmm), 'base64'));
}
process.exit(0);
