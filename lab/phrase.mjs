// A phrase: key events and register writes at ticks of 44,100 Hz, and the
// register writes that play it, as the console program makes them, so that
// the page's WAV and VGM files equal the console's.
import { noteBlockHigh, noteFnumLow, noteParse } from './notes.mjs';

export const PHRASE_TICK_RATE = 44100;
export const PHRASE_SAMPLE_RATE = 49716;
export const PHRASE_NOTE_ON_TICKS = 9922;
export const PHRASE_NOTE_OFF_TICKS = 1103;
export const PHRASE_CHORD_TICKS = 44100;
export const PHRASE_RELEASE_TICKS = 44100;

const DEFAULT_SCALE = ['C4', 'D4', 'E4', 'F4', 'G4', 'A4', 'B4', 'C5'];
const DEFAULT_CHORD = ['C4', 'E4', 'G4'];

// Events: { tick, kind: 'write', address, data },
// { tick, kind: 'keyOn', channel, note, instrument, volume } (instrument 0
// the user voice, volume the attenuation 0-15) or
// { tick, kind: 'keyOff', channel, note }, in the order they happen.
export function keyOn(tick, channel, note, instrument = 0, volume = 0) {
  return { tick, kind: 'keyOn', channel, note, instrument, volume };
}

export function keyOff(tick, channel, note) {
  return { tick, kind: 'keyOff', channel, note };
}

function scalePhrase(voice, notes) {
  const events = [];
  let tick = 0;
  for (const note of notes) {
    events.push(keyOn(tick, 0, note));
    tick += PHRASE_NOTE_ON_TICKS;
    events.push(keyOff(tick, 0, note));
    tick += PHRASE_NOTE_OFF_TICKS;
  }
  return { voice: Array.from(voice), events, endTick: tick };
}

// The user voice on channel 0 at volume 0: C4 to C5 in turn, each keyed on
// for 9,922 ticks and off for 1,103; C4 E4 G4 together on channels 0-2 for
// 44,100 ticks; then 44,100 ticks of release.
export function phraseDefault(voice) {
  const phrase = scalePhrase(voice, DEFAULT_SCALE.map(noteParse));
  const chordOn = phrase.endTick;
  const chordOff = chordOn + PHRASE_CHORD_TICKS;
  const chord = DEFAULT_CHORD.map(noteParse);
  chord.forEach((note, channel) => phrase.events.push(keyOn(chordOn, channel, note)));
  chord.forEach((note, channel) => phrase.events.push(keyOff(chordOff, channel, note)));
  phrase.endTick = chordOff + PHRASE_RELEASE_TICKS;
  return phrase;
}

// The notes in turn as the default phrase's scale, then 44,100 ticks of
// release.
export function phraseOfNotes(voice, notes) {
  const phrase = scalePhrase(voice, notes);
  phrase.endTick += PHRASE_RELEASE_TICKS;
  return phrase;
}

// A comma-separated list of notes: { notes } or { bad } with the first
// text that is no note.
export function phraseParseNotes(list) {
  const notes = [];
  for (const text of list.split(',')) {
    const note = noteParse(text);
    if (note === null) {
      return { bad: text };
    }
    notes.push(note);
  }
  return { notes };
}

// The voice (0x00-0x07) at tick 0, then each event: a key on as 0x30 + channel
// (instrument, volume), 0x10 + channel and 0x20 + channel with the key bit;
// a key off as 0x20 + channel with the note kept.
export function phraseWrites(phrase) {
  const writes = phrase.voice.map((data, address) => ({ tick: 0, address, data }));
  for (const event of phrase.events) {
    const { tick, channel } = event;
    if (event.kind === 'write') {
      writes.push({ tick, address: event.address, data: event.data });
    } else if (event.kind === 'keyOn') {
      writes.push({ tick, address: 0x30 + channel, data: (event.instrument << 4) | event.volume });
      writes.push({ tick, address: 0x10 + channel, data: noteFnumLow(event.note) });
      writes.push({ tick, address: 0x20 + channel, data: noteBlockHigh(event.note, true) });
    } else {
      writes.push({ tick, address: 0x20 + channel, data: noteBlockHigh(event.note, false) });
    }
  }
  return writes;
}

// The chip sample before which a write at `tick` is made (exact: the
// product stays far below 2^53).
export function phraseSampleOfTick(tick) {
  return Math.floor(tick * PHRASE_SAMPLE_RATE / PHRASE_TICK_RATE);
}
