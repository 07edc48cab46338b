// Draws the page's icons, the PNG files beside this script, from a few shapes:
// rows of a green field under a sun, on the page's background. Run with Node
// (no package) when the design changes, and commit what it writes:
//
//   node web/icons/make-icons.mjs
//
// The same Node writes the same bytes (zlib's output is fixed for a level).
import { writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const BACKGROUND = [0x1c, 0x21, 0x27];
const FIELD = [0x8f, 0xd1, 0x8f];
const SUN = [0xc9, 0xb4, 0x58];

// The colour at (x, y), both from 0 to 1 across the icon, or null outside it.
// `inset` shrinks the drawing toward the centre (a maskable icon's safe zone);
// `rounded` gives the icon its own rounded corners.
function colour(x, y, { inset, rounded }) {
  if (rounded) {
    const r = 0.18;
    const dx = Math.max(r - x, 0, x - (1 - r));
    const dy = Math.max(r - y, 0, y - (1 - r));
    if (dx * dx + dy * dy > r * r) {
      return null;
    }
  }
  const u = (x - 0.5) / inset + 0.5;
  const v = (y - 0.5) / inset + 0.5;
  const sun = Math.hypot(u - 0.68, v - 0.3);
  if (sun < 0.13) {
    return SUN;
  }
  // Three rows of a field, each narrower toward the horizon.
  for (const [top, bottom, half] of [
    [0.5, 0.56, 0.22],
    [0.62, 0.7, 0.3],
    [0.76, 0.86, 0.38],
  ]) {
    if (v >= top && v <= bottom && Math.abs(u - 0.5) <= half) {
      return FIELD;
    }
  }
  return BACKGROUND;
}

function png(size, options) {
  const samples = 4;
  const rows = [];
  for (let y = 0; y < size; ++y) {
    const row = Buffer.alloc(1 + 4 * size);
    for (let x = 0; x < size; ++x) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; ++sy) {
        for (let sx = 0; sx < samples; ++sx) {
          const c = colour((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size, options);
          if (c) {
            sum[0] += c[0];
            sum[1] += c[1];
            sum[2] += c[2];
            sum[3] += 255;
          }
        }
      }
      const n = samples * samples;
      const alpha = sum[3] / n;
      for (let i = 0; i < 3; ++i) {
        row[1 + 4 * x + i] = alpha > 0 ? Math.round(sum[i] / (sum[3] / 255)) : 0;
      }
      row[1 + 4 * x + 3] = Math.round(alpha);
    }
    rows.push(row);
  }
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter method beyond 0, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) {
      crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
    }
  }
  return (crc ^ 0xffffffff) >>> 0;
}

const here = new URL('.', import.meta.url);
for (const size of [192, 512]) {
  writeFileSync(new URL(`cropcost-${size}.png`, here), png(size, { inset: 1, rounded: true }));
}
// Maskable: the background to every edge, the drawing within the middle 80%.
writeFileSync(new URL('cropcost-maskable-512.png', here), png(512, { inset: 0.8, rounded: false }));
