// The module's speed through its class, rendering in blocks, in nanoseconds
// per output sample: the sweep's register program (828-sample blocks) and the
// busy chip of bench/busy_program.h (blocks between its writes). Prints the
// median of RUNS runs of each, after one warm-up run, in processor time (as
// Google Benchmark's counters in bench/chip_bench are), and in wall time.
// Usage: node bench.mjs PATH/TO/ym2413.mjs [RUNS]
import { pathToFileURL } from "node:url";
import { resolve } from "node:path";

const { load } = await import(pathToFileURL(resolve(process.argv[2])).href);
const runs = Number(process.argv[3] ?? 5);
const ym = await load();

const SWEEP_STEPS = 16384;
const SWEEP_SAMPLES_PER_STEP = 828;
const BUSY_RATE = 49716;
const BUSY_SAMPLES = 13565952;

function sweep() {
  const chip = new ym.Chip(3579545, 49716);
  chip.reset();
  const block = new Int16Array(SWEEP_SAMPLES_PER_STEP);
  let checksum = 0;
  for (let j = 0; j < SWEEP_STEPS; ++j) {
    const program = [
      [0x00, 0x20 + (j & 15)], [0x01, 0x21], [0x02, (j >> 4) & 63], [0x03, (j >> 10) & 31],
      [0x04, 0xF0], [0x05, 0xF0], [0x06, 0x00], [0x07, 0x0F], [0x10, 0x15], [0x20, 0x19], [0x30, 0x00],
    ];
    for (const [address, data] of program) chip.writeRegister(address, data);
    chip.renderMono(block);
    checksum += block[j % SWEEP_SAMPLES_PER_STEP];
  }
  chip.destroy();
  return { samples: SWEEP_STEPS * SWEEP_SAMPLES_PER_STEP, checksum };
}

// bench/busy_program.h, write for write.
function busyProgram() {
  const writes = [];
  let seed = 12345;
  const next = (range) => {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    return (seed >>> 8) % range;
  };
  const tick = Math.floor(BUSY_RATE / 10);
  const half = BUSY_SAMPLES / 2;
  const voices = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15];
  const pattern = [0x11, 0x01, 0x08, 0x01, 0x14, 0x03, 0x08, 0x05];
  const user = [0x61, 0x61, 0x1E, 0x17, 0xF0, 0x7F, 0x00, 0x17];
  let beat = 0;
  for (let at = 0; at < BUSY_SAMPLES; at += tick, ++beat) {
    const rhythm = at >= half;
    const channels = rhythm ? 6 : 9;
    const put = (address, data) => writes.push([at, address, data & 255]);
    if (rhythm && at < half + tick) {
      for (const [a, d] of [[0x16, 0x20], [0x17, 0x50], [0x18, 0xC0], [0x26, 0x05], [0x27, 0x05],
        [0x28, 0x01], [0x36, 0x01], [0x37, 0x21], [0x38, 0x12]]) put(a, d);
    }
    for (let n = 0; n < channels; ++n) {
      const fnum = 170 + next(340);
      const block = 2 + next(5);
      put(0x20 + n, 0x00);
      put(0x30 + n, (voices[(n + beat) % 15] << 4) | next(6));
      put(0x10 + n, fnum & 255);
      put(0x20 + n, 0x10 | (beat % 3 === 0 ? 0x20 : 0) | (block << 1) | (fnum >> 8));
    }
    if (rhythm) {
      put(0x0E, 0x20);
      put(0x0E, 0x20 | pattern[beat % 8]);
    }
    if (beat % 7 === 0) {
      for (let r = 0; r < 8; ++r) put(r, r === 2 ? (beat * 3) & 63 : user[r]);
    }
  }
  return writes;
}

const busyWrites = busyProgram();

function busy() {
  const chip = new ym.Chip(3579545, BUSY_RATE);
  const buffer = new Int16Array(BUSY_RATE);
  let checksum = 0;
  let next = 0;
  for (let at = 0; at < BUSY_SAMPLES;) {
    while (next < busyWrites.length && busyWrites[next][0] === at) {
      chip.writeRegister(busyWrites[next][1], busyWrites[next][2]);
      ++next;
    }
    const until = next < busyWrites.length ? busyWrites[next][0] : BUSY_SAMPLES;
    const block = buffer.subarray(0, until - at);
    chip.renderMono(block);
    checksum += block[0];
    at = until;
  }
  chip.destroy();
  return { samples: BUSY_SAMPLES, checksum };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

for (const [name, workload] of [["sweep", sweep], ["busy", busy]]) {
  workload();
  const times = [];
  const walls = [];
  for (let r = 0; r < runs; ++r) {
    const start = performance.now();
    const cpu = process.cpuUsage();
    const { samples } = workload();
    const used = process.cpuUsage(cpu);
    times.push(((used.user + used.system) * 1e3) / samples);
    walls.push(((performance.now() - start) * 1e6) / samples);
  }
  const list = (values) => values.map((t) => t.toFixed(2)).join(" ");
  console.log(`${name} ns_per_sample ${median(times).toFixed(2)} (runs ${list(times)}; wall ${list(walls)})`);
}
