// Notes as the chip plays them, as the console program maps them: equal
// temperament with A4 = 440 Hz, each note at the lowest block whose F-number
// fits in nine bits: round(f x 2^(19 - block) x 72 / 3,579,545).

const MASTER_CLOCK = 3579545;
const LETTER_SEMITONE = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };

// A number of at most four characters, digits with an optional minus sign.
function parseInteger(text, low, high, signed) {
  if (text.length > 4 || !(signed ? /^-?\d+$/ : /^\d+$/).test(text)) {
    return null;
  }
  const value = Number(text);
  return value >= low && value <= high ? value : null;
}

// The MIDI number of a note name ("A4" 69, "C#3" 49, "C-1" 0), or null.
export function noteParseName(text) {
  const match = /^([A-G])([#b]?)(.*)$/.exec(text);
  if (!match) {
    return null;
  }
  const octave = parseInteger(match[3], -1, 9, true);
  if (octave === null) {
    return null;
  }
  const semitone = LETTER_SEMITONE[match[1]] + (match[2] === '#' ? 1 : match[2] === 'b' ? -1 : 0);
  const midi = (octave + 1) * 12 + semitone;
  return midi >= 0 ? midi : null;
}

// { fnum, block } of a frequency, or null above the chip's range.
export function noteFromFrequency(hz) {
  if (!(hz > 0)) {
    return null;
  }
  for (let block = 0; block < 8; ++block) {
    const fnum = Math.round(hz * 2 ** (19 - block) * 72 / MASTER_CLOCK);
    if (fnum <= 511) {
      return { fnum, block };
    }
  }
  return null;
}

export function noteFromMidi(midi) {
  return noteFromFrequency(440 * Math.pow(2, (midi - 69) / 12));
}

// A note name or a literal F-number and block ("277@4"), or null.
export function noteParse(text) {
  const at = text.indexOf('@');
  if (at < 0) {
    const midi = noteParseName(text);
    return midi === null ? null : noteFromMidi(midi);
  }
  const fnum = parseInteger(text.slice(0, at), 0, 511, false);
  const block = parseInteger(text.slice(at + 1), 0, 7, false);
  return fnum === null || block === null ? null : { fnum, block };
}

// Registers 0x10 and 0x20 of a channel playing the note.
export function noteFnumLow(note) {
  return note.fnum & 0xff;
}

export function noteBlockHigh(note, keyOn) {
  return (keyOn ? 0x10 : 0) | (note.block << 1) | (note.fnum >> 8);
}
