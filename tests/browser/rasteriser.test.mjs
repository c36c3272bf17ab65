// The in-page label rasteriser and raster encoders in real Chromium, inside the page the real
// morvenkast_webview serves. The back end's print commands are not part of the program yet, so
// the three print-road commands are answered here and the stream they would carry is captured.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { decodeBarcodes, renderZpl } from './support/labels.mjs';
import { stationSuite } from './support/station.mjs';

const label = {
  canvas: { width: 464, height: 320 },
  widthMm: 58,
  heightMm: 40,
  elements: [
    { id: 'title', type: 'text', text: '{{ Name }}', x: 10, y: 10, w: 300, h: 40, fontSize: 28, fontWeight: 'bold', fontFamily: 'Inter', verticalAlign: 'top' },
    { id: 'qr', type: 'barcode', barcodeType: 'qr', value: '{{code}}', x: 330, y: 10, w: 120, h: 120 },
    { id: 'ean', type: 'barcode', barcodeType: 'ean13', value: '4600000000008', x: 10, y: 200, w: 300, h: 100 },
    { id: 'frame', type: 'rect', x: 0, y: 150, w: 464, h: 2, fill: '#000000' },
  ],
};

async function printThroughPage(page, printerConfig, labelDoc = label) {
  const sent = [];
  const answer = (value) => ({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
  await page.route('**/ipc/desktop_printer_plan_backend', (route) => route.fulfill(answer({ ready: true, printTarget: 'label-roll', backend: 'test' })));
  await page.route('**/ipc/desktop_printer_plan_generation', (route) => route.fulfill(answer({ nativeEligible: false, effectiveProtocol: printerConfig.protocol })));
  await page.route('**/ipc/desktop_printer_send_fallback_raw', (route) => {
    sent.push(JSON.parse(route.request().postData()).payload);
    return route.fulfill(answer(null));
  });
  const printed = await page.evaluate(
    ([doc, config]) => window.desktopBridge.invoke('print-label', { labelDoc: doc, data: { name: 'Сыр 45%', code: 'LOT-7' }, printerConfig: config }),
    [labelDoc, printerConfig],
  );
  return { printed, sent };
}

const blackIn = (mono, bytesPerRow, x0, y0, x1, y1) => {
  let black = 0;
  for (let y = y0; y < y1; y += 1) for (let x = x0; x < x1; x += 1) black += (mono[y * bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
  return black;
};

describe('label rasteriser in the page', () => {
  const suite = stationSuite();

  it('draws text, a QR code and rules into a TSPL bitmap at 203 dpi', async () => {
    const { page, context } = await suite.openStationPage();
    const { printed, sent } = await printThroughPage(page, { id: 'p', connection: 'tcp', ip: '127.0.0.1', protocol: 'tspl', dpi: 203 });
    assert.equal(printed, true);
    assert.equal(sent.length, 1);
    const stream = Buffer.from(sent[0].dataBase64, 'base64');
    const head = 'SIZE 58.06 mm,40.04 mm\r\nGAP 2 mm,0 mm\r\nSPEED 4\r\nDENSITY 8\r\nCLS\r\nBITMAP 0,0,58,320,0,';
    assert.equal(stream.subarray(0, head.length).toString('latin1'), head);
    assert.equal(stream.length, head.length + 58 * 320 + '\r\nPRINT 1,1\r\n'.length);
    const mono = stream.subarray(head.length, head.length + 58 * 320);
    assert.ok(blackIn(mono, 58, 10, 10, 300, 50) > 200, 'the title is drawn');
    assert.ok(blackIn(mono, 58, 330, 10, 450, 130) > 2000, 'the QR code is drawn');
    assert.equal(blackIn(mono, 58, 0, 150, 464, 152), 464 * 2, 'the rule is solid');
    assert.equal(blackIn(mono, 58, 320, 160, 464, 200), 0, 'empty label area stays white');
    await context.close();
  });

  it('leaves the EAN-13 to a ZPL printer and rasters the rest', async () => {
    const { page, context } = await suite.openStationPage();
    const { printed, sent } = await printThroughPage(page, { id: 'z', connection: 'tcp', ip: '127.0.0.1', protocol: 'zpl', dpi: 203 });
    assert.equal(printed, true);
    const stream = Buffer.from(sent[0].dataBase64, 'base64').toString('latin1');
    assert.match(stream, /^\^XA\n\^PW464\n\^LL320\n\^PON\n\^FO0,0\^GFA,18560,18560,58,/);
    assert.match(stream, /\^FS\n\^FO17,200\^BY3,3\.0,100\^BEN,100,N,N\^FD4600000000008\^FS\n\^XZ$/);
    await context.close();
  });

  it('draws a long Aztec code in the worker that reads back as its value', async () => {
    const { page, context } = await suite.openStationPage();
    // Mixed modes, punctuation pairs and bytes: the runs of modes the symbol is made of vary.
    const value = Array.from({ length: 25 }, (_, i) => `Lot ${i}: B${i * 37}, Сыр. `).join('');
    // Its 79 modules three dots each, with room around for the reader.
    const aztec = { ...label, elements: [{ id: 'aztec', type: 'barcode', barcodeType: 'aztec', value, x: 100, y: 40, w: 237, h: 237 }] };
    const { printed, sent } = await printThroughPage(page, { id: 'z', connection: 'tcp', ip: '127.0.0.1', protocol: 'zpl', dpi: 203 }, aztec);
    assert.equal(printed, true);
    const [picture] = await renderZpl([Buffer.from(sent[0].dataBase64, 'base64').toString('latin1')], 'page-aztec');
    // The reader writes each letter outside ASCII as <U+XXXX>.
    const asRead = value.replace(/[^\x20-\x7e]/gu, (letter) => `<U+${letter.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}>`);
    assert.deepEqual(await decodeBarcodes(picture), [{ format: 'Aztec', text: asRead }]);
    await context.close();
  });

  it('refuses a barcode whose data is missing and sends nothing', async () => {
    const { page, context } = await suite.openStationPage();
    const unresolved = { ...label, elements: [{ id: 'lot', type: 'barcode', barcodeType: 'qr', value: '{{missing}}', x: 0, y: 0, w: 100, h: 100 }] };
    const { printed, sent } = await printThroughPage(page, { id: 'e', connection: 'tcp', ip: '127.0.0.1', protocol: 'epl', dpi: 203 }, unresolved);
    assert.equal(printed, false);
    assert.equal(sent.length, 0);
    await context.close();
  });
});
