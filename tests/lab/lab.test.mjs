// The lab's ES modules against the console program built in the same run
// (VANTOR_PROGRAM): the same phrase gives the same VGM bytes, the same WAV
// header and the same copy forms.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { phraseDefault, phraseOfNotes, phraseParseNotes } from '../../lab/phrase.mjs';
import { phraseWav } from '../../lab/wav.mjs';
import { phraseVgm } from '../../lab/vgm.mjs';
import { voiceCArray, voiceDbLines, voiceHex } from '../../lab/voice_formats.mjs';

const program = process.env.VANTOR_PROGRAM;
const VOICES = [
  [0x20, 0x21, 0x00, 0x08, 0xf0, 0xf0, 0x00, 0x0f],
  [0xe3, 0x71, 0x8a, 0x5d, 0xf4, 0xb2, 0x63, 0xa7],
];

// Every note name the chip can play (C-1 to F#8), flats, and F-number
// literals at both ends.
const SHARPS = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
const ALL_NOTES = [...Array(115).keys()]
  .map((midi) => SHARPS[midi % 12] + (Math.floor(midi / 12) - 1))
  .concat(['Db4', 'Cb4', 'Bb-1', '0@0', '511@7'])
  .join(',');

// Runs `voice` with these bytes and more arguments in a scratch directory;
// returns its stdout and the bytes of the files named there.
function consoleVoice(voice, more, files = []) {
  const dir = mkdtempSync(join(tmpdir(), 'vantor-lab-'));
  try {
    const bytes = voice.map((b) => b.toString(16).padStart(2, '0'));
    const out = execFileSync(program, ['voice', ...bytes, ...more], { cwd: dir, encoding: 'utf8' });
    return { out, files: files.map((name) => new Uint8Array(readFileSync(join(dir, name)))) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('the VGM of the default phrase and of a note list equal the console\'s', () => {
  const { notes } = phraseParseNotes(ALL_NOTES);
  for (const voice of VOICES) {
    const [defaultVgm, notesVgm] = [[], ['--notes', ALL_NOTES]].map(
      (more) => consoleVoice(voice, [...more, '--vgm', 'p.vgm'], ['p.vgm']).files[0],
    );
    assert.deepEqual(phraseVgm(phraseDefault(voice)), defaultVgm);
    assert.deepEqual(phraseVgm(phraseOfNotes(voice, notes)), notesVgm);
  }
});

test('a note list with something that is no note names it', () => {
  assert.deepEqual(phraseParseNotes('C4,H4,D4'), { bad: 'H4' });
  assert.deepEqual(phraseParseNotes('C4,'), { bad: '' });
  assert.deepEqual(phraseParseNotes('G8'), { bad: 'G8' });
  assert.deepEqual(phraseParseNotes('Cb-1'), { bad: 'Cb-1' });
});

// A stand-in chip: its samples tell how many writes it has had, and the
// writes are recorded with the sample they came before.
function countingChip(scale) {
  const chip = { writes: [], rendered: 0 };
  chip.write = (address, data) => chip.writes.push({ at: chip.rendered, address, data });
  chip.render = (out) => {
    out.fill(chip.writes.length * scale);
    chip.rendered += out.length;
  };
  return chip;
}

test('the WAV is the console\'s in form; writes come before sample floor(t x 49,716 / 44,100)', () => {
  const voice = VOICES[0];
  const [fromConsole] = consoleVoice(voice, ['--wav', 'p.wav'], ['p.wav']).files;
  const chip = countingChip(1);
  const wav = phraseWav(phraseDefault(voice), chip);
  assert.equal(wav.length, fromConsole.length);
  assert.deepEqual(wav.subarray(0, 44), fromConsole.subarray(0, 44));
  // G4 (F-number 258, block 4) keyed off at tick 132,300, before sample 149,148.
  assert.deepEqual(chip.writes.at(-1), { at: 149148, address: 0x22, data: 0x09 });
  assert.deepEqual(chip.writes[8], { at: 0, address: 0x30, data: 0x00 });
  // C4 (F-number 345, block 3) keyed off at tick 9,922: 11,185.5 samples.
  assert.deepEqual(chip.writes[11], { at: 11185, address: 0x20, data: 0x07 });
  const samples = new DataView(wav.buffer, 44);
  // Three key offs at that tick: the sample before it has not had them.
  assert.equal(samples.getInt16(2 * 149147, true), 4 * (chip.writes.length - 3));
  assert.equal(samples.getInt16(2 * 149148, true), 4 * chip.writes.length);

  const loud = new DataView(phraseWav(phraseDefault(voice), countingChip(200)).buffer, 44);
  assert.equal(loud.getInt16(2 * 149148, true), 32767);
  const quiet = new DataView(phraseWav(phraseDefault(voice), countingChip(-200)).buffer, 44);
  assert.equal(quiet.getInt16(2 * 149148, true), -32768);
});

test('waits take the commands the format has for them', () => {
  const cases = [
    [1, [0x70]],
    [16, [0x7f]],
    [17, [0x61, 0x11, 0x00]],
    [735, [0x62]],
    [882, [0x63]],
    [65535, [0x61, 0xff, 0xff]],
    [65536, [0x61, 0xff, 0xff, 0x70]],
  ];
  for (const [gap, wait] of cases) {
    const phrase = { voice: VOICES[0], events: [{ tick: gap, kind: 'write', address: 0x0e, data: 0x20 }], endTick: gap };
    const afterVoice = 0x80 + 8 * 3;
    const vgm = phraseVgm(phrase);
    assert.deepEqual([...vgm.subarray(afterVoice, afterVoice + wait.length + 4)], [...wait, 0x51, 0x0e, 0x20, 0x66], `${gap}`);
  }
});

test('the copy forms are the ones the console prints', () => {
  for (const voice of VOICES) {
    const { out } = consoleVoice(voice, []);
    assert.ok(out.startsWith(`registers 00-07: ${voiceHex(voice)}\n`), out);
    assert.ok(out.includes(`C:\n${voiceCArray(voice)}\nassembler:\n${voiceDbLines(voice)}`), out);
  }
});
