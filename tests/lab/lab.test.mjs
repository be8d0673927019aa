// The lab module (LAB_MODULE, lab_module.mjs as the build makes it) against
// the console program built in the same run (VANTOR_PROGRAM): the same
// phrases give the same VGM and WAV bytes, the same notes and voice bytes
// are refused, and the voice's copy forms and fields read the same.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

const { default: VantorLab } = await import(process.env.LAB_MODULE);
const ym = VantorLab.loadSync();
const program = process.env.VANTOR_PROGRAM;
const scratch = mkdtempSync(join(tmpdir(), 'vantor-lab-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const hex = (voice) => Array.from(voice, (b) => b.toString(16).padStart(2, '0'));
const VOICES = [
  [0x20, 0x21, 0x00, 0x08, 0xf0, 0xf0, 0x00, 0x0f],
  [0xe3, 0x71, 0x8a, 0x5d, 0xf4, 0xb2, 0x63, 0xa7],
  [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff],
];

// Every note name the chip can play (C-1 to F#8), flats, and F-number
// literals at both ends.
const SHARPS = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
const ALL_NOTES = [...Array(115).keys()]
  .map((midi) => SHARPS[midi % 12] + (Math.floor(midi / 12) - 1))
  .concat(['Db4', 'Cb4', 'Bb-1', '0@0', '511@7'])
  .join(',');

// `voice` with these arguments in the scratch directory: its status, output
// and error, and the bytes of the files named.
function consoleRun(args, files = []) {
  const run = spawnSync(program, ['voice', ...args], { cwd: scratch, encoding: 'utf8' });
  return {
    status: run.status,
    out: run.stdout,
    err: run.stderr,
    files: run.status === 0 ? files.map((name) => new Uint8Array(readFileSync(join(scratch, name)))) : [],
  };
}

describe('phrases', () => {
  // [voice, note list or null for the default phrase]
  const PHRASES = [
    [VOICES[0], null],
    [VOICES[1], null],
    [VOICES[0], ALL_NOTES],
    [VOICES[1], 'C4'],
    [VOICES[2], 'A4,Bb3,277@4,F#8,C-1'],
  ];

  test('the VGM and the WAV equal the console\'s', () => {
    for (const [voice, list] of PHRASES) {
      const more = list === null ? [] : ['--notes', list];
      const run = consoleRun([...hex(voice), ...more, '--vgm', 'p.vgm', '--wav', 'p.wav'], ['p.vgm', 'p.wav']);
      assert.equal(run.status, 0, run.err);
      const phrase = list === null ? ym.phraseDefault(voice) : ym.phraseOfNotes(voice, list).phrase;
      const label = `${hex(voice)} ${list}`;
      assert.deepEqual(ym.phraseVgm(phrase), run.files[0], label);
      assert.ok(Buffer.from(ym.phraseWav(phrase)).equals(Buffer.from(run.files[1])), label);
    }
  });

  test('at each rate and tone set the console takes, the WAV and the VGM equal the console\'s; other rates are refused', () => {
    for (const [rate, toneSet] of [[48000, 1], [44100, 2], [49716, 2]]) {
      const run = consoleRun([...hex(VOICES[1]), '--notes', 'C4,G4', '--rate', String(rate), '--tone-set', String(toneSet),
        '--vgm', 'p.vgm', '--wav', 'p.wav'], ['p.vgm', 'p.wav']);
      assert.equal(run.status, 0, run.err);
      const phrase = { ...ym.phraseOfNotes(VOICES[1], 'C4,G4').phrase, toneSet };
      const wav = Buffer.from(ym.phraseWav(phrase, rate));
      assert.ok(wav.equals(Buffer.from(run.files[1])), `${rate} Hz, tone set ${toneSet}`);
      assert.equal(wav.readUInt32LE(24), rate);
      assert.deepEqual(ym.phraseVgm(phrase), run.files[0], `tone set ${toneSet}`);
    }
    assert.deepEqual(ym.wavRates, [49716, 48000, 44100]);
    for (const rate of [22050, 0, 49716.5]) {
      assert.throws(() => ym.phraseWav(ym.phraseDefault(VOICES[0]), rate), RangeError, String(rate));
    }
    assert.throws(() => ym.phraseVgm({ ...ym.phraseDefault(VOICES[0]), toneSet: 3 }), RangeError);
  });

  test('a list with something that is no note is refused, naming it as the console does', () => {
    for (const list of ['C4,H4,D4', 'C4,', ',C4', 'G8', 'Cb-1', 'c4', 'C10', 'C#-2', '512@0', '0@8', '-1@2',
      '1@-0', 'C4 ', 'C♯4', '0x10@2', '+1@2', '000000000000000000000512@1']) {
      const { bad } = ym.phraseOfNotes(VOICES[0], list);
      const run = consoleRun([...hex(VOICES[0]), '--notes', list]);
      assert.equal(run.status, 2, list);
      assert.match(run.err, /not a note/, list);
      assert.ok(run.err.includes(`'${bad}'`), `${list}: the module names '${bad}'; the console says ${run.err}`);
    }
  });

  test('a phrase as the page records it: its events\' writes in order, waits in the shortest commands', () => {
    const voice = VOICES[0];
    const note = ym.noteParse('E4');
    const cases = [
      // [gap in ticks, the wait's commands]
      [1, [0x70]], [16, [0x7f]], [17, [0x61, 0x11, 0x00]], [735, [0x62]], [882, [0x63]],
      [65535, [0x61, 0xff, 0xff]], [65536, [0x61, 0xff, 0xff, 0x70]],
    ];
    for (const [gap, wait] of cases) {
      const events = [
        { tick: gap, kind: 'keyOn', channel: 8, note, instrument: 3, volume: 5 },
        { tick: gap, kind: 'write', address: 0x0e, data: 0x20 },
        { tick: gap, kind: 'keyOff', channel: 8, note },
      ];
      const vgm = ym.phraseVgm({ voice, events, endTick: gap });
      const writes = events.flatMap((event) => ym.eventWrites(event)).flatMap((write) => [0x51, ...write]);
      const afterVoice = 0x80 + 8 * 3;
      assert.deepEqual([...vgm.subarray(afterVoice, afterVoice + wait.length + writes.length + 1)],
        [...wait, ...writes, 0x66], `${gap}`);
    }
    assert.deepEqual(ym.eventWrites({ tick: 0, kind: 'keyOn', channel: 8, note, instrument: 3, volume: 5 }),
      [[0x38, 0x35], [0x18, note.fnum & 0xff], [0x28, 0x10 | (note.block << 1) | (note.fnum >> 8)]]);
    assert.deepEqual(ym.instrumentWrite(8, 3, 5), [0x38, 0x35]);
  });

  test('phrases the files cannot be made of are refused', () => {
    const voice = VOICES[0];
    const note = ym.noteParse('C4');
    const bad = [
      { voice, events: [{ tick: 5, kind: 'write', address: 0, data: 0 }, { tick: 4, kind: 'write', address: 0, data: 0 }], endTick: 9 },
      { voice, events: [{ tick: 10, kind: 'keyOn', channel: 0, note }], endTick: 9 },
      { voice, events: [{ tick: 0, kind: 'keyOn', channel: 9, note }], endTick: 9 },
      { voice, events: [{ tick: 0, kind: 'keyOn', channel: 0, note: { fnum: 512, block: 0 } }], endTick: 9 },
      { voice, events: [{ tick: 0, kind: 'keyOn', channel: 0, note, volume: 16 }], endTick: 9 },
      { voice, events: [{ tick: 0, kind: 'write', address: 256, data: 0 }], endTick: 9 },
      { voice, events: [{ tick: -1, kind: 'write', address: 0, data: 0 }], endTick: 9 },
      { voice, events: [{ tick: 0, kind: 'chord', channel: 0, note }], endTick: 9 },
      { voice, events: [], endTick: ym.tickRate * 600 + 1 },
      { voice, events: [], endTick: 2 ** 32 },
      { voice: voice.slice(0, 7), events: [], endTick: 9 },
      { voice: [...voice.slice(0, 7), 256], events: [], endTick: 9 },
    ];
    for (const phrase of bad) {
      for (const file of [ym.phraseVgm, ym.phraseWav]) {
        assert.throws(() => file(phrase), RangeError, JSON.stringify(phrase).slice(0, 200));
      }
    }
    assert.throws(() => ym.phraseOfNotes(voice, Array(2401).fill('C4').join(',')), RangeError);
    // The module goes on as before.
    assert.equal(ym.phraseVgm(ym.phraseDefault(voice)).length, 471);
  });
});

describe('notes', () => {
  test('each key of the keyboard plays the note its name gives', () => {
    for (let midi = 0; midi < 128; ++midi) {
      assert.deepEqual(ym.noteFromMidi(midi), ym.noteParse(ym.noteName(midi)), `${midi}`);
    }
    assert.deepEqual([ym.noteName(0), ym.noteName(61), ym.noteName(127)], ['C-1', 'C#4', 'G9']);
    assert.equal(ym.noteFromMidi(115), null);
    assert.notEqual(ym.noteFromMidi(114), null);
  });
});

describe('the voice', () => {
  test('the copy forms and the fields are the ones the console prints', () => {
    for (const voice of VOICES) {
      const { out } = consoleRun(hex(voice));
      const forms = ym.voiceForms(voice);
      assert.equal(out, `registers 00-07: ${forms.hex}\n${forms.fields}\nC:\n${forms.cArray}\nassembler:\n${forms.dbLines}`);
    }
  });

  test('each field reads and sets what the console tables', () => {
    const table = (voice) => consoleRun(hex(voice)).out.split('\n').slice(2, 4).map((line) => line.trim().split(/\s+/).slice(1).map(Number));
    assert.deepEqual(ym.voiceFields.map((f) => f.name), consoleRun(hex(VOICES[0])).out.split('\n')[1].trim().split(/\s+/));
    const voice = VOICES[1];
    const before = table(voice);
    ym.voiceFields.forEach(({ max, modulatorOnly }, field) => {
      for (const side of modulatorOnly ? [0] : [0, 1]) {
        assert.equal(ym.voiceField(voice, field, side), before[side][field]);
        const value = before[side][field] === max ? 0 : max;
        const after = table(ym.withVoiceField(voice, field, side, value));
        const expected = before.map((row) => [...row]);
        expected[side][field] = value;
        assert.deepEqual(after, expected, `${ym.voiceFields[field].name} of side ${side}`);
        assert.throws(() => ym.withVoiceField(voice, field, side, max + 1), RangeError);
      }
    });
    assert.throws(() => ym.voiceField(voice, 11, 1), RangeError);
    assert.throws(() => ym.voiceField(voice, 13, 0), RangeError);
  });

  test('voice bytes are read as the console reads them', () => {
    const texts = [
      '20 21 00 08 F0 F0 00 0F', '0x20,0X21, 00 ,08\tf0 F0 00 0f', 'e3 71 8a 5d f4 b2 63 a7',
      '20 21 00 08 F0 F0 00', '20 21 00 08 F0 F0 00 0F 00', '2G 21 00 08 F0 F0 00 0F', '020 21 00 08 F0 F0 00 0F',
      '0x2 21 00 08 F0 F0 00 0F', 'x20 21 00 08 F0 F0 00 0F', '-1 21 00 08 F0 F0 00 0F', '',
    ];
    for (const text of texts) {
      const words = text.split(/[\s,]+/).filter((w) => w !== '');
      const run = consoleRun(words);
      const voice = ym.parseVoice(text);
      assert.equal(voice !== null, run.status === 0, `${text}: ${run.err}`);
      if (voice !== null) assert.ok(run.out.startsWith(`registers 00-07: ${ym.voiceForms(voice).hex}\n`), text);
    }
    assert.deepEqual(ym.parseVoice('20210008f0f0000f'), Uint8Array.from(VOICES[0]));
    assert.equal(ym.parseVoice('20210008f0f0000'), null);
  });
});

describe('the chip', () => {
  test('the files\' clock, rate and gain are the console\'s', () => {
    const run = consoleRun([...hex(VOICES[0]), '--notes', 'A4', '--wav', 'a.wav', '--vgm', 'a.vgm'], ['a.wav', 'a.vgm']);
    const [wav, vgm] = run.files.map((bytes) => new DataView(bytes.buffer));
    assert.equal(ym.sampleRate, wav.getUint32(24, true));
    assert.equal(ym.masterClock, vgm.getUint32(0x10, true));
    // The WAV's samples are the chip's at that clock and rate, times the gain.
    const chip = new ym.Chip(ym.masterClock, ym.sampleRate);
    const phrase = ym.phraseOfNotes(VOICES[0], 'A4').phrase;
    // Up to the first key off, at tick 9,922.
    const samples = new Int16Array(11000);
    for (const event of phrase.events.filter((e) => e.tick === 0)) {
      for (const [address, data] of [...VOICES[0].map((b, a) => [a, b]), ...ym.eventWrites(event)]) chip.writeRegister(address, data);
    }
    chip.renderMono(samples);
    chip.destroy();
    assert.ok(samples.some((s) => s !== 0));
    samples.forEach((s, i) => assert.equal(wav.getInt16(44 + 2 * i, true), Math.max(-32768, Math.min(32767, s * ym.outputGain))));
  });
});
