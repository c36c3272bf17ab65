// The bitmap roads' module, loaded on first need: the in-page rasteriser and the raster encoders.

export { renderWebviewBitmap } from './raster/renderBitmap';
export { collectNativeZplBarcodeCommands, collectNativeZplBarcodePlans } from './raster/nativeZpl';
export { normalizeWebviewImageSource } from './raster/imageSource';
export { encodePortableRaster } from './encoders/portableRaster';
export { bytesToBase64 } from './encoders/bytes';
export { compressZplBitmap, encodeZplBitmap } from './encoders/zpl';
export { encodeTsplBitmap } from './encoders/tspl';
export { encodeEplBitmap } from './encoders/epl';
export { encodeCpclBitmap } from './encoders/cpcl';
export { encodeDplBitmap } from './encoders/dpl';
export { encodeSbplBitmap } from './encoders/sbpl';
