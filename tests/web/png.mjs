// Just enough of PNG to read the browser's screenshots: 8-bit RGB or RGBA,
// not interlaced.
import zlib from 'node:zlib';

export const PNG = {
  read(buffer) {
    let at = 8;
    let width = 0, height = 0, colorType = 0;
    const idat = [];
    while (at < buffer.length) {
      const length = buffer.readUInt32BE(at);
      const type = buffer.toString('ascii', at + 4, at + 8);
      const body = buffer.subarray(at + 8, at + 8 + length);
      if (type === 'IHDR') {
        width = body.readUInt32BE(0);
        height = body.readUInt32BE(4);
        colorType = body[9];
        if (body[8] !== 8 || body[12] !== 0 || (colorType !== 2 && colorType !== 6))
          throw new Error('only 8-bit RGB(A) PNG without interlacing is read here');
      } else if (type === 'IDAT') {
        idat.push(body);
      }
      at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const channels = colorType === 6 ? 4 : 3;
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
      const filter = raw[y * (stride + 1)];
      const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      for (let x = 0; x < stride; ++x) {
        const a = x >= channels ? rows[y * stride + x - channels] : 0;
        const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
        const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
        let v = line[x];
        if (filter === 1) v += a;
        else if (filter === 2) v += b;
        else if (filter === 3) v += (a + b) >> 1;
        else if (filter === 4) {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        rows[y * stride + x] = v & 255;
      }
    }
    const data = Buffer.alloc(width * height * 4);
    for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
      data[i * 4] = rows[j];
      data[i * 4 + 1] = rows[j + 1];
      data[i * 4 + 2] = rows[j + 2];
      data[i * 4 + 3] = channels === 4 ? rows[j + 3] : 255;
    }
    return { width, height, data };
  },
};
