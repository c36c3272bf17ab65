// The bitmap roads' module, loaded on first need: the label rasteriser (drawn in its worker, off
// the page's thread) and the raster encoders.

export { renderInWorker as renderWebviewBitmap, nativeZplCommandsInWorker as collectNativeZplBarcodeCommands, warmRasteriser } from './raster/rasterWorkerClient';
export { collectNativeZplBarcodePlans } from './raster/nativeZpl';
export { normalizeWebviewImageSource } from './raster/imageSource';
export { encodePortableRaster } from './encoders/portableRaster';
export { bytesToBase64 } from './encoders/bytes';
export { compressZplBitmap, encodeZplBitmap } from './encoders/zpl';
export { encodeTsplBitmap } from './encoders/tspl';
export { encodeEplBitmap } from './encoders/epl';
export { encodeCpclBitmap } from './encoders/cpcl';
export { encodeDplBitmap } from './encoders/dpl';
export { encodeSbplBitmap } from './encoders/sbpl';
