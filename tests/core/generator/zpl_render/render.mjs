// Renders ZPL labels to greyscale PGM pictures with zpl-renderer-js, a ZPL renderer written
// apart from the station, so the C++ tests can decode the barcodes and measure the ink.
//
// usage: node render.mjs <jobs.json>
// jobs.json: [{"zpl": "...", "widthMm": 58, "heightMm": 40, "dpmm": 8, "out": "/path/a.pgm"}]
import { readFileSync, writeFileSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { ready } from "zpl-renderer-js";

// Decodes a non-interlaced PNG of 8-bit samples into one grey byte per pixel.
function pngToGrey(png) {
  const signature = "89504e470d0a1a0a";
  if (png.subarray(0, 8).toString("hex") !== signature) throw new Error("not a PNG");
  let offset = 8;
  let width = 0, height = 0, colourType = 0, bitDepth = 0, interlace = 0;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString("latin1", offset + 4, offset + 8);
    const data = png.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      bitDepth = data[8];
      colourType = data[9];
      interlace = data[12];
    } else if (type === "IDAT") {
      idat.push(data);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colourType];
  if (bitDepth !== 8 || !channels || interlace !== 0) {
    throw new Error(`unsupported PNG: depth ${bitDepth}, colour type ${colourType}, interlace ${interlace}`);
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let predictor = 0;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`bad PNG filter ${filter}`);
      }
      pixels[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  const grey = Buffer.alloc(width * height);
  for (let p = 0; p < width * height; p++) {
    const s = pixels.subarray(p * channels, p * channels + channels);
    let value = channels >= 3 ? Math.round((s[0] + s[1] + s[2]) / 3) : s[0];
    // Transparent pixels are paper.
    const alpha = channels === 2 ? s[1] : channels === 4 ? s[3] : 255;
    grey[p] = Math.round((value * alpha + 255 * (255 - alpha)) / 255);
  }
  return { width, height, grey };
}

const jobs = JSON.parse(readFileSync(process.argv[2], "utf8"));
const { api } = await ready;
for (const job of jobs) {
  const png = Buffer.from(await api.zplToBase64Async(job.zpl, job.widthMm, job.heightMm, job.dpmm), "base64");
  const { width, height, grey } = pngToGrey(png);
  writeFileSync(job.out, Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), grey]));
}
// The renderer keeps its runtime alive; leave once every picture is written.
process.exit(0);
