// One station on a line for a test suite: the real program with demo data, a loopback ZPL printer,
// a loopback A&D scale and one browser, all stopped after it, and pages opened on the station one
// at a time.
import { after, before } from 'node:test';
import { chooseFirstProducts, prepareStation, useLoopbackDevices } from './backend.mjs';
import { startLoopbackPrinter, startTcpScale } from './peers.mjs';
import { launchBrowser, openPage, startStation } from './station.mjs';
import { boxLineDocument, importDocument } from './station_data.mjs';

export function lineSuite() {
  let station;
  let browser;
  let printer;
  let scale;
  let context;
  before(async () => {
    [station, browser, printer, scale] = await Promise.all([startStation(), launchBrowser(), startLoopbackPrinter(), startTcpScale()]);
    await prepareStation(station, printer, scale);
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await station?.stop();
    await printer?.close();
    await scale?.close();
  });
  return {
    get station() {
      return station;
    },
    get browser() {
      return browser;
    },
    get printer() {
      return printer;
    },
    get scale() {
      return scale;
    },
    /** The browser context of the page opened last. */
    get context() {
      return context;
    },
    /** A new page on the station in a context of its own; the one opened before is closed. */
    async open() {
      await context?.close();
      let page;
      ({ page, context } = await openPage(browser, station.pageUrl()));
      return page;
    },
  };
}

/**
 * A started station set up for a line of boxes of `limit` packs: synchronised, its first products
 * chosen, the pack printer, the box printer and the scale its devices, and the pan empty.
 */
export async function prepareBoxLine(station, limit, { printer, boxPrinter, scale }) {
  await importDocument(station, boxLineDocument(limit));
  await chooseFirstProducts(station);
  await useLoopbackDevices(station, { printer, boxPrinter, scale });
  scale.set(0);
}

/**
 * Ends what a suite started: its browser contexts and browsers (one that will not close keeps
 * none of the others open), then the station and its peers.
 */
export async function endAll({ contexts = [], browsers = [], station, peers = [] }) {
  for (const context of contexts) await context?.close().catch(() => {});
  for (const browser of browsers) await browser?.close().catch(() => {});
  await station?.stop();
  for (const peer of peers) await peer?.close();
}
