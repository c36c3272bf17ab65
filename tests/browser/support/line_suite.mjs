// One station on a line for a test suite: the real program with demo data, a loopback ZPL printer,
// a loopback A&D scale and one browser, all stopped after it, and pages opened on the station one
// at a time.
import { after, before } from 'node:test';
import { prepareStation } from './backend.mjs';
import { startLoopbackPrinter, startTcpScale } from './peers.mjs';
import { launchBrowser, openPage, startStation } from './station.mjs';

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
