// The lab module's search of `match` (LAB_MODULE) against the console
// program's (VANTOR_PROGRAM): on a note the console made, the same budget in
// renders gives the same candidates and the same distances, bit for bit,
// whether its batches are evaluated on one worker thread or split among two,
// up to the exact match;
// and the files and sounds a target cannot be are refused.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Worker } from 'node:worker_threads';
import { wav } from './wav_file.mjs';

const { default: VantorLab } = await import(process.env.LAB_MODULE);
const match = VantorLab.loadSync().match;
const program = process.env.VANTOR_PROGRAM;
const scratch = mkdtempSync(join(tmpdir(), 'vantor-lab-match-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const RATE = 49716;
// An electric piano's A4 as `voice --notes` plays it, its first third of a
// second: short enough that the budget reaches the exact stage, which ends
// the search with the target's own samples.
const VOICE = ['01', '01', '14', '05', 'F3', 'F2', '23', 'F5'];
const LENGTH = 16000;
const RENDERS = 200000;

// A worker thread serving the search, as the page's Web Workers do; its
// ask function and its end.
function workerThread() {
  const code = `const { parentPort } = require('node:worker_threads');
const VantorLab = ${VantorLab.source};
VantorLab.loadSync().match.serve({ postMessage: (message, transfer) => parentPort.postMessage(message, transfer),
  set onmessage(f) { parentPort.on('message', (data) => f({ data })); } });`;
  const worker = new Worker(code, { eval: true });
  let waiting = null;  // one question at a time
  worker.on('message', (answer) => waiting.resolve(answer));
  worker.on('error', (error) => waiting.reject(error));
  const ask = (message, transfer) => new Promise((resolve, reject) => {
    waiting = { resolve, reject };
    worker.postMessage(message, transfer);
  });
  return { ask, end: () => worker.terminate() };
}

async function moduleMatch(samples, renders, workers) {
  const threads = Array.from({ length: workers }, workerThread);
  try {
    const asks = threads.map((t) => t.ask);
    assert.equal(await match.prepare(asks, samples), null);
    return await match.run(asks, { renders, top: 5 });
  } finally {
    await Promise.all(threads.map((t) => t.end()));
  }
}

// The candidates as the console's JSON lists them.
const listed = ({ results }) => results.map((r) => ({
  voice: r.voice.map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' '),
  instrument: r.instrument, volume: r.volume, fnum: r.note.fnum, block: r.note.block, distance: r.distance,
}));

// The console's JSON, and whether its table calls the first candidate exact.
function consoleMatch(wav, renders) {
  const json = join(scratch, `${wav}_${renders}.json`);
  const table = execFileSync(program, ['match', wav, '--renders', String(renders), '--top', '5', '-o', json],
    { cwd: scratch, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return { ...JSON.parse(readFileSync(json, 'utf8')), exact: / exact$/m.test(table.split('\n')[1]) };
}

describe('the search against the console', () => {
  let note;  // the console's WAV cut short, and its samples
  before(() => {
    execFileSync(program, ['voice', ...VOICE, '--notes', 'A4', '--wav', 'whole.wav'], { cwd: scratch, stdio: 'ignore' });
    const whole = readFileSync(join(scratch, 'whole.wav'));
    const samples = Array.from({ length: LENGTH }, (_, i) => whole.readInt16LE(44 + 2 * i));
    writeFileSync(join(scratch, 'note.wav'), wav(samples));
    note = { samples, read: match.readWav(readFileSync(join(scratch, 'note.wav'))).samples };
  });

  test('reads the WAV as its samples', () => {
    assert.deepEqual(Array.from(note.read), note.samples);
  });

  test('gives the console\'s list on one worker and on two, the exact match first; refuses candidates out of range', async () => {
    const expected = consoleMatch('note.wav', RENDERS);
    assert.ok(expected.exact && expected.renders < RENDERS, 'the search ends on an exact match');
    let found;
    for (const workers of [1, 2]) {
      found = await moduleMatch(note.read, RENDERS, workers);
      assert.deepEqual(listed(found), expected.candidates, `${workers} workers`);
      assert.equal(found.renders, expected.renders);
      assert.deepEqual(found.results.map((r) => r.exact), [true, false, false, false, false]);
    }
    // The exact match renders to the target's samples.
    const exact = found.results[0];
    assert.deepEqual(Array.from(match.render(exact)), note.samples);
    const badCandidates = [{ voice: [256, 0, 0, 0, 0, 0, 0, 0] }, { voice: [NaN, 0, 0, 0, 0, 0, 0, 0] },
      { instrument: 16 }, { note: { fnum: 512, block: 4 } }, { note: { fnum: 290, block: -1 } }, { hold: 0.5 }];
    for (const bad of badCandidates) assert.throws(() => match.render({ ...exact, ...bad }), RangeError);
    // A job's words: the voice, instrument, volume, F-number, block, hold, measure, bound.
    const job = Float64Array.of(...exact.voice, 0, 0, 290, 4, 11136, 0, Infinity);
    assert.equal(match.evaluate(job).length, 3);
    for (const [word, value] of [[0, 256], [8, 16], [10, 512], [11, -1], [12, 0.5], [13, 4], [0, NaN]]) {
      const bad = job.slice();
      bad[word] = value;
      assert.throws(() => match.evaluate(bad), RangeError, `word ${word} at ${value}`);
    }
  });

  test('mixes stereo as the console does, with the other chunks passed over', async () => {
    // The right channel one step above the left: every sample of the mean is a half.
    const stereo = note.samples.flatMap((s) => [s, s + 1]);
    const bytes = wav(stereo, { channels: 2, extra: Buffer.from('INFOISFT\x03\x00\x00\x00ab\x00') });
    writeFileSync(join(scratch, 'stereo.wav'), bytes);
    const read = match.readWav(bytes).samples;
    assert.deepEqual(Array.from(read.slice(1000, 1004)), note.samples.slice(1000, 1004).map((s) => s + 0.5));
    const expected = consoleMatch('stereo.wav', 20000).candidates;
    assert.equal(expected.length, 5);
    assert.deepEqual(listed(await moduleMatch(read, 20000, 2)), expected);
  });
});

describe('what cannot be a target', () => {
  const tone = Array.from({ length: RATE }, (_, i) => Math.round(8000 * Math.sin(2 * Math.PI * 440 * i / RATE)));

  test('other files are left to the browser\'s decoder, and broken ones read as no WAV', () => {
    const good = wav(tone);
    const cases = [
      ['text', Buffer.from('not a sound at all, but long enough to look at')],
      ['8-bit', wav(tone, { bits: 8 })],
      ['44,100 Hz', wav(tone, { rate: 44100 })],
      ['no data chunk', good.subarray(0, 36)],
      ['a chunk longer than the file', Buffer.concat([good.subarray(0, 12), Buffer.from('JUNK\xff\xff\xff\xff', 'latin1'), good.subarray(12)])],
      ['nothing', Buffer.alloc(0)],
    ];
    for (const [name, bytes] of cases) assert.deepEqual(match.readWav(bytes), { problem: 'notWav' }, name);
  });

  test('a cut-off data chunk gives the samples there are', () => {
    const cut = wav(tone).subarray(0, 44 + 2 * 1000 + 1);
    assert.deepEqual(Array.from(match.readWav(cut).samples), tone.slice(0, 1000));
  });

  test('silence, no pitch and over ten seconds are refused', () => {
    assert.equal(match.maxSeconds, 10);
    assert.equal(match.maxSamples, 10 * RATE);
    assert.equal(match.setTarget(new Float32Array(RATE)), 'noSound');
    assert.equal(match.setTarget(Float32Array.of(0.5, -0.5)), 'noSound');
    // A click too short to hold a period.
    assert.equal(match.setTarget(Float32Array.of(0, 3000, -3000, 0)), 'noPitch');
    assert.equal(match.setTarget(new Float32Array(match.maxSamples + 1).fill(100)), 'tooLong');
    assert.deepEqual(match.readWav(wav(new Array(match.maxSamples + 1).fill(1))), { problem: 'tooLong' });
    assert.deepEqual(match.mono([new Float32Array(match.maxSamples + 1)]), { problem: 'tooLong' });
    assert.throws(() => match.start(100), RangeError);
    assert.equal(match.setTarget(tone), null);
    assert.equal(match.mono([Float32Array.of(0.5, -1), Float32Array.of(0, -1)]).samples.join(), '8192,-32768');
  });
});
