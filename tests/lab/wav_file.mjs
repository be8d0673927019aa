// A WAV file of 16-bit PCM for the tests of matching: frames of `channels`
// samples, with a LIST chunk before the samples when `extra` is given.
export function wav(samples, { channels = 1, rate = 49716, bits = 16, extra = null } = {}) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((s, i) => data.writeInt16LE(s, 2 * i));
  const format = Buffer.alloc(24);
  format.write('fmt ', 0);
  format.writeUInt32LE(16, 4);
  format.writeUInt16LE(1, 8);
  format.writeUInt16LE(channels, 10);
  format.writeUInt32LE(rate, 12);
  format.writeUInt32LE(rate * channels * bits / 8, 16);
  format.writeUInt16LE(channels * bits / 8, 20);
  format.writeUInt16LE(bits, 22);
  const chunks = [format];
  if (extra !== null) {
    const head = Buffer.alloc(8);
    head.write('LIST', 0);
    head.writeUInt32LE(extra.length, 4);
    chunks.push(head, extra, Buffer.alloc(extra.length & 1));
  }
  const dataHead = Buffer.alloc(8);
  dataHead.write('data', 0);
  dataHead.writeUInt32LE(data.length, 4);
  chunks.push(dataHead, data);
  const riff = Buffer.alloc(12);
  riff.write('RIFF', 0);
  riff.writeUInt32LE(4 + chunks.reduce((n, c) => n + c.length, 0), 4);
  riff.write('WAVE', 8);
  return Buffer.concat([riff, ...chunks]);
}
