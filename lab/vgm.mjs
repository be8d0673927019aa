// A phrase as a VGM 1.51 file for the YM2413, byte for byte as the console
// program writes it: a 0x80-byte header, the phrase's writes (0x51) with the
// waits between them in 44,100 Hz ticks, the end 0x66 and a GD3 tag.
import { phraseWrites } from './phrase.mjs';
import { voiceHex } from './voice_formats.mjs';

const YM2413_CLOCK = 3579545;
const DATA_START = 0x80;
const GD3_FIELDS = 11;
const GD3_TITLE_FIELD = 0; // track name, English
const GD3_CREATOR_FIELD = 9; // who made the file
const CREATOR = 'YM2413 Vantor';
const WAIT_MAX = 0xffff;

export function vgmTitle(voice) {
  return `YM2413 voice ${voiceHex(voice)}`;
}

function u16(value) {
  return [value & 0xff, (value >> 8) & 0xff];
}

function u32(value) {
  return [...u16(value & 0xffff), ...u16(value >>> 16)];
}

// Each wait in its shortest single command; longer than 65,535 ticks in
// full 0x61 commands first.
function wait(ticks) {
  const bytes = [];
  for (; ticks > WAIT_MAX; ticks -= WAIT_MAX) {
    bytes.push(0x61, ...u16(WAIT_MAX));
  }
  if (ticks === 0) {
    return bytes;
  }
  if (ticks <= 16) {
    bytes.push(0x70 + ticks - 1);
  } else if (ticks === 735) {
    bytes.push(0x62);
  } else if (ticks === 882) {
    bytes.push(0x63);
  } else {
    bytes.push(0x61, ...u16(ticks));
  }
  return bytes;
}

// UTF-16LE, ended by a zero; the texts are ASCII.
function gd3String(text) {
  return [...Array.from(text, (c) => u16(c.charCodeAt(0))).flat(), 0, 0];
}

export function phraseVgm(phrase) {
  const data = [];
  let tick = 0;
  for (const write of phraseWrites(phrase)) {
    data.push(...wait(write.tick - tick), 0x51, write.address, write.data);
    tick = write.tick;
  }
  data.push(...wait(phrase.endTick - tick), 0x66);

  const strings = [];
  for (let field = 0; field < GD3_FIELDS; ++field) {
    const text = field === GD3_TITLE_FIELD ? vgmTitle(phrase.voice) : field === GD3_CREATOR_FIELD ? CREATOR : '';
    strings.push(...gd3String(text));
  }
  const gd3 = [...'Gd3 '].map((c) => c.charCodeAt(0)).concat(u32(0x100), u32(strings.length), strings);

  const file = new Uint8Array(DATA_START + data.length + gd3.length);
  const view = new DataView(file.buffer);
  file.set([...'Vgm '].map((c) => c.charCodeAt(0)), 0);
  view.setUint32(0x04, file.length - 4, true);
  view.setUint32(0x08, 0x151, true);
  view.setUint32(0x10, YM2413_CLOCK, true);
  view.setUint32(0x14, DATA_START + data.length - 0x14, true);
  view.setUint32(0x18, phrase.endTick, true);
  view.setUint32(0x34, DATA_START - 0x34, true);
  file.set(data, DATA_START);
  file.set(gd3, DATA_START + data.length);
  return file;
}
