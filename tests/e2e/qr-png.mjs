// Grey-scale PNG files of a QR code's modules (one text line per row, '#' dark), for the journeys
// and benchmarks that hand the program an image.
import zlib from 'node:zlib';

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type), data])));
  return Buffer.concat([length, Buffer.from(type), data, crc]);
}

// The code at `scale` pixels a module within a quiet zone of four, at the top left of an image
// `side` pixels square (white beyond the code).
export function qrPng(rows, scale = 6, side = (rows.length + 8) * scale) {
  const blank = Buffer.alloc(side + 1, 255);
  blank[0] = 0; // no filter
  const lines = rows.map((row) => {
    const line = Buffer.from(blank);
    for (let x = 0; x < row.length; x++) {
      if (row[x] === '#') line.fill(0, 1 + (x + 4) * scale, 1 + (x + 5) * scale);
    }
    return line;
  });
  const image = Buffer.alloc((side + 1) * side);
  for (let y = 0; y < side; y++) {
    (lines[Math.floor(y / scale) - 4] ?? blank).copy(image, y * (side + 1));
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8; // bits per sample; colour type 0 (grey), default compression, filter, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(image)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
