// Station data for browser tests: back-end calls made from node with the launch token (the way
// the page makes them), a small synchronisation document of the station server with operators
// and their PIN hashes, and one station plus one browser per test file.
import { pbkdf2Sync } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { command } from './backend.mjs';
import { launchBrowser, openPage, startStation } from './station.mjs';

/** The command's answer; a refused call throws its error text. */
export async function ipc(station, name, payload) {
  return command(station, name, payload === undefined ? {} : { payload });
}

/** The server's PIN hash: "pbkdf2_sha256$<iterations>$<salt>$<Base64 of the 32-byte key>". */
export function pinHash(pin, salt = 'browser-salt', iterations = 1000) {
  const key = pbkdf2Sync(pin, salt, iterations, 32, 'sha256').toString('base64');
  return `pbkdf2_sha256$${iterations}$${salt}$${key}`;
}

/** A full synchronisation document with two products and the given operators. */
export function stationDocument(operators) {
  const structure = {
    canvas: { width: 58, height: 40, dpi: 203 },
    elements: [{ type: 'text', text: '{{name}}', x: 2, y: 2 }],
  };
  return {
    meta: { type: 'full_sync', generated_at: '2024-05-14T06:00:00Z', format_version: '2', server_version: '1.1.23', min_client_version: '1.3.0' },
    station: { uuid: '5b1d7e0a-3c2f-4d6e-8a90-1b2c3d4e5f60', number: 4, name: 'Линия фасовки 4', server_url: 'http://127.0.0.1:9/api' },
    payload: {
      nomenclature: [1, 2].map((id) => ({
        id,
        name: `Филе куриное ${id}`,
        article: String(460000 + id),
        exp_date: 7,
        portion_container: { id: 1, name: 'tray' },
        box_container_id: 1,
        templates_pack_label: 1,
        templates_box_label: 1,
        templates_pallet_label: null,
        close_box_counter: 6,
        extra_data: {},
        is_fixed_weight: false,
        min_weight_grams: 50,
        max_weight_grams: 5000,
      })),
      containers: [{ id: 1, name: 'Лоток', weight: 0.01 }],
      barcodes: [],
      labels: [{ id: 1, name: 'Этикетка 58×40', structure, created_at: '2024-03-01T08:00:00Z', updated_at: '2024-03-02T09:30:00Z' }],
      operators: operators.map((operator) => ({ is_active: true, short_code: '', ...operator })),
      global_attributes: [],
      packs: [],
    },
  };
}

/**
 * A line of boxes of `limit` packs: a pack label naming its pack ("PACK <number>") and a box label
 * naming its box, count and weight ("BOX <number> N<count> KG<net>"), so the printers' bytes
 * tell each label apart.
 */
export function boxLineDocument(limit) {
  const document = stationDocument([]);
  const canvas = { width: 58, height: 40, widthCm: 5.8, heightCm: 4.0 };
  document.payload.labels = [
    { ...document.payload.labels[0], id: 1, structure: { canvas: { ...canvas, labelType: 'pack' }, elements: [{ id: 'n', type: 'text', x: 3, y: 3, w: 52, h: 7, text: 'PACK {{pack_number}}', fontSize: 4 }] } },
    { ...document.payload.labels[0], id: 2, name: 'Короб', structure: { canvas: { ...canvas, labelType: 'box' }, elements: [{ id: 'b', type: 'text', x: 3, y: 3, w: 52, h: 7, text: 'BOX {{box_number}} N{{pack_counter}} KG{{weight_netto}}', fontSize: 3 }] } },
  ];
  for (const product of document.payload.nomenclature) {
    product.close_box_counter = limit;
    product.templates_box_label = 2;
  }
  return document;
}

/**
 * A station for the pan's tests: boxes that never fill up by themselves (every label on the
 * printer is a pack's), a tray of `trayKg`, a label naming its product, and a third product of a
 * fixed weight for the fixed-weight screen, 450-560 g ("Сыр порционный", id 3).
 */
export function panStationDocument(operators, trayKg) {
  const document = stationDocument(operators);
  const [first] = document.payload.nomenclature;
  document.payload.nomenclature.push({ ...first, id: 3, name: 'Сыр порционный', article: '460003', is_fixed_weight: true, fixed_weight_grams: 500, min_weight_grams: 450, max_weight_grams: 560 });
  for (const product of document.payload.nomenclature) product.close_box_counter = 1000;
  // Container weights are in grams.
  document.payload.containers[0].weight = trayKg * 1000;
  document.payload.labels[0].structure = {
    canvas: { width: 58, height: 40, widthCm: 5.8, heightCm: 4.0, labelType: 'pack' },
    elements: [{ id: 'name', type: 'text', x: 3, y: 3, w: 52, h: 7, text: '{{name}}', fontSize: 4 }],
  };
  return document;
}

/** Imports the document into the station through the offline import. */
export async function importDocument(station, document) {
  const path = join(station.dataDir, 'sync.mks');
  writeFileSync(path, JSON.stringify(document));
  const reply = await ipc(station, 'desktop_offline_import', path);
  if (!reply?.success) throw new Error(`import failed: ${JSON.stringify(reply)}`);
  return reply;
}

/**
 * One station and one browser for the test file (or the `describe` it is called in);
 * `prepare(station)` runs before any page, `env` is handed to the station.
 */
export function suite(prepare = async () => {}, { env = {} } = {}) {
  const context = { station: null, browser: null, spoolDir: null };
  before(async () => {
    // An empty spool folder: the station has a printer list (with no printers) to show.
    context.spoolDir = mkdtempSync(join(tmpdir(), 'morvenkast-spool-'));
    process.env.MORVENKAST_SPOOL_DIR = context.spoolDir;
    context.station = await startStation({ env });
    context.browser = await launchBrowser();
    await prepare(context.station);
  });
  after(async () => {
    await context.browser?.close();
    await context.station?.stop();
    if (context.spoolDir) rmSync(context.spoolDir, { recursive: true, force: true });
  });
  context.open = (query = '') => openPage(context.browser, context.station.pageUrl(query));
  return context;
}
