// Runs the browser test files four at a time (each mostly waits on its own station and headless
// browser), the longest first: `node --test` takes them in name order, and a long file started
// among the last ran on alone at the suite's end while the processors idled. Files named on the
// command line run in the order given. With MORVENKAST_BROWSER_ALL_STARTED set, the file it names
// is made once the last file has started, for what is to run beside the suite's end.
import { readdirSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { run } from 'node:test';
import { spec } from 'node:test/reporters';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The files that take half a minute or more on two processors, longest first.
const LONGEST = [
  'line_resets.test.mjs',
  'line.test.mjs',
  'first_label.test.mjs',
  'owed_labels.test.mjs',
  'two_pages.test.mjs',
  'pan_page.test.mjs',
  'pan_drift.test.mjs',
  'window.test.mjs',
  'line_takeovers.test.mjs',
  'pan_screens.test.mjs',
  'label_fate.test.mjs',
  'scale_reading.test.mjs',
  'unlabelled.test.mjs',
  'settings.test.mjs',
  'lost_connection.test.mjs',
  'label_budget.test.mjs',
  'pan_load.test.mjs',
  'station.test.mjs',
];

function suiteFiles() {
  const all = readdirSync(here)
    .filter((name) => name.endsWith('.test.mjs'))
    .sort();
  return [...LONGEST.filter((name) => all.includes(name)), ...all.filter((name) => !LONGEST.includes(name))];
}

const named = process.argv.slice(2);
const files = (named.length ? named : suiteFiles()).map((name) => resolve(here, name));
const stream = run({ files, concurrency: 4 });
stream.on('test:fail', () => {
  process.exitCode = 1;
});
const allStarted = process.env.MORVENKAST_BROWSER_ALL_STARTED;
let started = 0;
stream.on('test:dequeue', ({ nesting, name }) => {
  // A file's own test is named by its path; the tests inside it come later, nested or not.
  if (nesting === 0 && files.includes(name) && ++started === files.length && allStarted) {
    writeFileSync(allStarted, '');
  }
});
stream.compose(spec).pipe(process.stdout);
