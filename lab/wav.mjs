// A phrase rendered as the console program renders it, on a chip the caller
// provides: one made as chip_create(3579545, 49716), given as
// { write(address, data), render(out) } where render fills the Int16Array
// `out` with the chip's next samples. Each sample is then times four and
// clamped, and the whole is a 16-bit mono WAV file at 49,716 Hz.
import { PHRASE_SAMPLE_RATE, phraseSampleOfTick, phraseWrites } from './phrase.mjs';

const HEADER_BYTES = 44;

export function phraseRender(phrase, chip) {
  const samples = new Int16Array(phraseSampleOfTick(phrase.endTick));
  let done = 0;
  const renderTo = (sample) => {
    const end = Math.min(sample, samples.length);
    chip.render(samples.subarray(done, end));
    done = end;
  };
  for (const write of phraseWrites(phrase)) {
    renderTo(phraseSampleOfTick(write.tick));
    chip.write(write.address, write.data);
  }
  renderTo(samples.length);
  return samples.map((sample) => Math.max(-32768, Math.min(32767, sample * 4)));
}

export function phraseWav(phrase, chip) {
  const samples = phraseRender(phrase, chip);
  const file = new Uint8Array(HEADER_BYTES + 2 * samples.length);
  const view = new DataView(file.buffer);
  const tag = (at, text) => file.set([...text].map((c) => c.charCodeAt(0)), at);
  tag(0, 'RIFF');
  view.setUint32(4, 36 + 2 * samples.length, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // channels
  view.setUint32(24, PHRASE_SAMPLE_RATE, true);
  view.setUint32(28, PHRASE_SAMPLE_RATE * 2, true);
  view.setUint16(32, 2, true); // block alignment
  view.setUint16(34, 16, true); // bits per sample
  tag(36, 'data');
  view.setUint32(40, 2 * samples.length, true);
  samples.forEach((sample, i) => view.setInt16(HEADER_BYTES + 2 * i, sample, true));
  return file;
}
