// The CRC-32 that a zip records for each file (polynomial 0xEDB88320, reflected),
// eight bytes at a time (slicing by eight): about three times as fast as a byte at
// a time, which took most of a zip's time on the page's thread.
const tables = (() => {
  const t = Array.from({ length: 8 }, () => new Int32Array(256));
  for (let i = 0; i < 256; ++i) {
    let c = i;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[0][i] = c;
  }
  for (let k = 1; k < 8; ++k) for (let i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >>> 8) ^ t[0][t[k - 1][i] & 0xff];
  return t;
})();

export class Crc32 {
  constructor() {
    this.state = -1;
  }

  update(bytes) {
    const [t0, t1, t2, t3, t4, t5, t6, t7] = tables;
    let c = this.state;
    let i = 0;
    for (const end = bytes.length - 7; i < end; i += 8) {
      const low = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
      c = t7[low & 0xff] ^ t6[(low >>> 8) & 0xff] ^ t5[(low >>> 16) & 0xff] ^ t4[low >>> 24] ^
        t3[bytes[i + 4]] ^ t2[bytes[i + 5]] ^ t1[bytes[i + 6]] ^ t0[bytes[i + 7]];
    }
    for (; i < bytes.length; ++i) c = t0[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    this.state = c;
  }

  value() {
    return ~this.state >>> 0;
  }
}
