// The module as a user installs it: run from a folder where the tarball of
// `npm pack` is installed (scripts/test.d/70-wasm), so "ym2413-vantor"
// resolves to the installed package. VANTOR_TEST_DATA is tests/data;
// REFERENCE_DIR holds program.txt and samples.raw from reference.c.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import assert from "node:assert/strict";
import { load } from "ym2413-vantor";

const ym = await load();
const dataDir = process.env.VANTOR_TEST_DATA;
const referenceDir = process.env.REFERENCE_DIR;

const SWEEP_SHA256 = "2bbf0703cef26b8c6c4cb32591b2e044732969c69b1900958559bab71910e2d6";
const STEPS = 16384;
const SAMPLES_PER_STEP = 828;
const RATE = 49716;

const CRC_TABLE = Int32Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

function crc32(bytes) {
  let c = -1;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function wavHeader(dataBytes) {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + dataBytes, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(RATE, 24);
  header.writeUInt32LE(2 * RATE, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(dataBytes, 40);
  return header;
}

test("the sweep through the class has the sweep file's SHA-256 and every step's CRC-32", () => {
  const expected = readFileSync(join(dataDir, "sweep-steps.crc32"), "utf8").trim().split("\n")
    .map((line) => Number.parseInt(line.split(" ")[1], 16));
  assert.equal(expected.length, STEPS);
  const chip = new ym.Chip(3579545, RATE);
  chip.reset();
  const hash = createHash("sha256").update(wavHeader(STEPS * SAMPLES_PER_STEP * 2));
  const block = new Int16Array(SAMPLES_PER_STEP);
  const bytes = new Uint8Array(block.buffer);
  for (let j = 0; j < STEPS; ++j) {
    const program = [
      [0x00, 0x20 + (j & 15)], [0x01, 0x21], [0x02, (j >> 4) & 63], [0x03, (j >> 10) & 31],
      [0x04, 0xF0], [0x05, 0xF0], [0x06, 0x00], [0x07, 0x0F], [0x10, 0x15], [0x20, 0x19], [0x30, 0x00],
    ];
    for (const [address, data] of program) chip.writeRegister(address, data);
    chip.renderMono(block);
    for (let i = 0; i < SAMPLES_PER_STEP; ++i) block[i] = Math.max(-32768, Math.min(32767, block[i] * 4));
    assert.equal(crc32(bytes), expected[j], `step ${j}: ML ${j & 15} TL ${(j >> 4) & 63} FB ${(j >> 10) & 7} WS ${j >> 13}`);
    hash.update(bytes);
  }
  chip.destroy();
  assert.equal(hash.digest("hex"), SWEEP_SHA256);
});

const hexBytes = (hex) => Uint8Array.from(hex.match(/../g), (pair) => Number.parseInt(pair, 16));
const FIELDS = ["totalLevel", "feedback", "sustained", "multiple", "attack", "decay", "sustainLevel",
  "release", "keyScaleRate", "keyScaleLevel", "tremolo", "vibrato", "halfWave"];
const patchPair = (words) => [0, 1].map((side) =>
  Object.fromEntries(FIELDS.map((field, i) => [field, Number(words[13 * side + i])])));

// Replays reference.c's program: the class for everything it accepts, the C
// functions for the rest; returns the samples and checks the conversions.
function replay(lines) {
  const out = [];
  let chip = null;
  const scratch = ym.malloc(64);
  for (const line of lines) {
    const [command, ...args] = line.split(" ");
    const n = args.map(Number);
    switch (command) {
      case "create": chip = new ym.Chip(n[0], n[1]); break;
      case "destroy": chip.destroy(); break;
      case "write": chip.writeRegister(n[0], n[1]); break;
      case "io": chip.writeIo(n[0], n[1]); break;
      case "mono": out.push(chip.renderMono(new Int16Array(n[0]))); break;
      case "stereo": {
        const [left, right] = chip.renderStereo(new Int16Array(n[0]), new Int16Array(n[0]));
        const pairs = new Int16Array(2 * n[0]);
        for (let i = 0; i < n[0]; ++i) {
          pairs[2 * i] = left[i];
          pairs[2 * i + 1] = right[i];
        }
        out.push(pairs);
        break;
      }
      case "rate": chip.setOutputRate(n[0]); break;
      case "pan": chip.setPan(n[0], n[1]); break;
      case "gains": chip.setGains(n[0], n[1], n[2]); break;
      case "mute": assert.equal(chip.setMuteMask(n[0]), n[1]); break;
      case "flip": assert.equal(chip.flipMuteMask(n[0]), n[1]); break;
      case "toneset": chip.loadToneSet(n[0]); break;
      case "dump": chip.loadPatchDump(hexBytes(args[0])); break;
      case "patch": chip.setPatch(n[0], ym.unpackPatch(hexBytes(args[1]))[n[0] & 1]); break;
      case "refresh": chip.refreshAll(); break;
      case "variant": chip.setVariant(n[0]); break;
      case "reset": chip.reset(); break;
      case "rawnullpatch": ym.chip_set_patch(chip.pointer, n[0], 0); break;
      case "rawpatch": {
        assert.throws(() => chip.setPatch(n[0], ym.unpackPatch(hexBytes(args[1]))[0]), RangeError);
        const patches = ym.malloc(2 * 52);
        new Uint8Array(ym.memory.buffer, scratch, 8).set(hexBytes(args[1]));
        ym.patch_unpack(scratch, patches);
        ym.chip_set_patch(chip.pointer, n[0], patches + 52 * (n[0] & 1));
        ym.free(patches);
        break;
      }
      case "rawgains":
        assert.throws(() => chip.setGains(n[0], n[1], n[2]), RangeError);
        new Float32Array(ym.memory.buffer, scratch, 2).set([n[1], n[2]]);
        ym.chip_set_channel_gains(chip.pointer, n[0], scratch);
        break;
      case "builtin": assert.deepEqual(ym.builtinPatch(n[0], n[1]), patchPair(args.slice(2)), line); break;
      case "unpack": assert.deepEqual(ym.unpackPatch(hexBytes(args[0])), patchPair(args.slice(1)), line); break;
      case "pack": assert.deepEqual(ym.packPatch(patchPair(args.slice(0, 26))), hexBytes(args[26]), line); break;
      default: assert.fail(`unknown command ${line}`);
    }
  }
  ym.free(scratch);
  return out;
}

test("a busy program with rhythm, converted rates and stereo renders the native library's samples", () => {
  const lines = readFileSync(join(referenceDir, "program.txt"), "utf8").trim().split("\n");
  const expected = readFileSync(join(referenceDir, "samples.raw"));
  const rendered = Buffer.concat(replay(lines).map((a) => Buffer.from(a.buffer, a.byteOffset, a.byteLength)));
  assert.ok(expected.length > 200000);
  assert.equal(rendered.length, expected.length);
  const first = rendered.findIndex((byte, i) => byte !== expected[i]);
  assert.equal(first, -1, `first differing sample at byte ${first}`);
});

test("creating and destroying many chips does not grow the module's memory", () => {
  const churn = () => {
    for (let i = 0; i < 500; ++i) {
      const chips = [new ym.Chip(3579545, 44100), new ym.Chip(3579545, 0), new ym.Chip(3579545, 96000)];
      chips[0].renderStereo(new Int16Array(100), new Int16Array(100));
      chips[1].setOutputRate(22050);
      for (const chip of chips) chip.destroy();
      ym.chip_destroy(ym.chip_create(3579545, 48000));
    }
  };
  churn();
  const bytes = ym.memory.buffer.byteLength;
  const probe = ym.malloc(1);
  ym.free(probe);
  for (let round = 0; round < 4; ++round) churn();
  assert.equal(ym.memory.buffer.byteLength, bytes);
  const again = ym.malloc(1);
  ym.free(again);
  assert.equal(again, probe, "the allocator hands out the same block: nothing was kept");
});

test("arguments outside the limits throw RangeError from the class and change nothing", () => {
  const patch = ym.builtinPatch(0, 1)[0];
  const chip = new ym.Chip(3579545, 44100);
  const untouched = new ym.Chip(3579545, 44100);
  const bad = [
    () => new ym.Chip(0, 44100), () => new ym.Chip(2 ** 32, 0), () => new ym.Chip(3579545.5, 0),
    () => new ym.Chip(3579545, -1), () => new ym.Chip("3579545", 0),
    () => chip.writeRegister(256, 0), () => chip.writeRegister(0x30, 256), () => chip.writeRegister(-1, 0),
    () => chip.writeIo(2, 0), () => chip.writeIo(1, -1),
    () => chip.renderMono([0, 0]), () => chip.renderMono(new Int32Array(4)),
    () => chip.renderStereo(new Int16Array(4), new Float32Array(4)),
    () => chip.renderStereo(new Int16Array(4), new Int16Array(5)),
    () => chip.setPan(16, 3), () => chip.setPan(0, 4),
    () => chip.setGains(0, Number.NaN, 1), () => chip.setGains(0, 1, Infinity), () => chip.setGains(16, 1, 1),
    () => chip.setMuteMask(0x4000), () => chip.flipMuteMask(-1),
    () => chip.loadToneSet(3), () => chip.loadPatchDump(new Uint8Array(151)), () => chip.loadPatchDump([]),
    () => chip.setPatch(38, patch), () => chip.setPatch(-1, patch), () => chip.setPatch(0, null),
    () => chip.setPatch(0, { ...patch, totalLevel: 64 }), () => chip.setPatch(0, { ...patch, halfWave: 2 }),
    () => chip.setPatch(0, { ...patch, multiple: undefined }),
    () => chip.setOutputRate(-1), () => chip.setOutputRate(2 ** 32), () => chip.setVariant(256),
    () => ym.unpackPatch(new Uint8Array(7)), () => ym.packPatch([patch]),
    () => ym.packPatch([patch, { ...patch, keyScaleLevel: 4 }]),
    () => ym.builtinPatch(3, 0), () => ym.builtinPatch(0, 19),
  ];
  for (const call of bad) assert.throws(call, RangeError, call.toString());
  for (const c of [chip, untouched]) {
    c.writeRegister(0x30, 0x10);
    c.writeRegister(0x10, 0x15);
    c.writeRegister(0x20, 0x19);
  }
  assert.deepEqual(chip.renderMono(new Int16Array(4000)), untouched.renderMono(new Int16Array(4000)));
  chip.destroy();
  chip.destroy();
  assert.throws(() => chip.renderMono(new Int16Array(1)), /destroyed/);
  untouched.destroy();
});

test("the C functions take null pointers and out-of-range voices without a trap, as the native library does", () => {
  const out = ym.malloc(2 * 52);
  const words = () => Array.from(new Uint32Array(ym.memory.buffer, out, 26));
  const builtin = (toneSet, voice) => patchPair(Object.values(ym.builtinPatch(toneSet, voice)).flatMap(Object.values));
  ym.patch_unpack_builtin(0, 1, out);
  const before = words();
  ym.patch_unpack_builtin(0, 19, out);
  ym.patch_unpack_builtin(2, 255, out);
  ym.patch_unpack(0, out);
  ym.patch_pack(0, out);
  ym.patch_pack(out, 0);
  ym.patch_unpack_builtin(0, 1, 0);
  assert.deepEqual(words(), before, "nothing written");
  ym.patch_unpack_builtin(4, 2, out);
  assert.deepEqual(patchPair(words()), builtin(1, 2), "tone set 4 is tone set 1");

  const chip = ym.chip_create(3579545, 0);
  ym.chip_write_register(chip, 0x30, 0x10);
  ym.chip_write_register(chip, 0x10, 0x15);
  ym.chip_write_register(chip, 0x20, 0x19);
  // Sounding by now: a write through a null pointer would not be zeros.
  const block = ym.malloc(2 * 2048);
  ym.chip_render_mono_block(chip, block, 2048);
  const memory = moduleMemory();
  for (const call of [
    () => ym.ym2413_render_stereo_block(0, block, block + 2048, 1024),
    () => ym.ym2413_render_stereo_block(chip, 0, block, 256), () => ym.ym2413_render_stereo_block(chip, block, 0, 256),
    () => ym.chip_destroy(0), () => ym.chip_reset(0), () => ym.chip_refresh_all(0),
    () => ym.chip_set_output_rate(0, 44100), () => ym.chip_set_variant(0, 1),
    () => ym.chip_write_register(0, 0x30, 0x10), () => ym.chip_write_io(0, 1, 0x10),
    () => ym.chip_render_mono_block(0, out, 10), () => ym.chip_render_mono_block(chip, 0, 10),
    () => ym.chip_render_stereo(0, out), () => ym.chip_render_stereo(chip, 0),
    () => ym.chip_set_channel_pan(0, 0, 1), () => ym.chip_set_channel_gains(0, 0, out),
    () => ym.chip_set_channel_gains(chip, 0, 0), () => ym.chip_load_tone_set(0, 1),
    () => ym.chip_load_patch_dump(0, out), () => ym.chip_load_patch_dump(chip, 0),
    () => ym.chip_set_patch(0, 0, out), () => ym.chip_set_patch(chip, 0, 0),
  ]) call();
  assert.equal(ym.chip_render_mono(0), 0);
  assert.equal(ym.chip_set_mute_mask(0, 5), 0);
  assert.equal(ym.chip_flip_mute_mask(0, 5), 0);
  assert.ok(Buffer.from(moduleMemory()).equals(memory), "nothing written");
  ym.free(block);
  for (const read of [ym.chip_read_register, ym.chip_key_bits, ym.chip_rhythm_on, ym.chip_variant,
    ym.chip_output_rate, ym.chip_mute_mask, ym.chip_channel_pan, ym.chip_channel_voice, ym.chip_track_output,
    ym.chip_slot_envelope]) {
    assert.equal(read(0, 0), 0, read.name);
  }
  ym.chip_destroy(chip);
  ym.free(out);
});

test("the C accessors read back what the class set", () => {
  const chip = new ym.Chip(3579545, 44100);
  chip.writeRegister(0x1B, 0x9C);  // mirrors 0x12
  chip.writeRegister(0x34, 0x5A);
  chip.writeRegister(0x0E, 0x30);
  chip.setPan(3, 1);
  chip.setGains(13, 0.25, 1.5);
  chip.setMuteMask(0x0A05);
  chip.setVariant(1);
  const p = chip.pointer;
  assert.equal(ym.chip_read_register(p, 0x12), 0x9C);
  assert.equal(ym.chip_channel_voice(p, 4), 5);
  assert.equal(ym.chip_rhythm_on(p), 1);
  assert.equal(ym.chip_key_bits(p), 3 << 12);
  assert.equal(ym.chip_channel_pan(p, 3), 1);
  assert.equal(ym.chip_mute_mask(p), 0x0A05);
  assert.equal(ym.chip_variant(p), 1);
  assert.equal(ym.chip_output_rate(p), 44100);
  assert.equal(ym.patch_multiple_x2(14), 30);
  const out = ym.malloc(52);
  ym.chip_channel_gains(p, 13, out);
  assert.deepEqual([...new Float32Array(ym.memory.buffer, out, 2)], [0.25, 1.5]);
  ym.chip_get_patch(p, 11, out);
  assert.deepEqual(patchPair([...new Uint32Array(ym.memory.buffer, out, 13), ...new Uint32Array(13)])[0],
    ym.builtinPatch(0, 5)[1]);
  ym.free(out);
  chip.destroy();
});

// A chip playing voice 1 (patch entries 2 and 3), not yet rendered.
function playingChip() {
  const chip = new ym.Chip(3579545, 44100);
  chip.writeRegister(0x30, 0x10);
  chip.writeRegister(0x10, 0x15);
  chip.writeRegister(0x20, 0x19);
  return chip;
}

function freshSamples() {
  const chip = playingChip();
  const samples = chip.renderMono(new Int16Array(8192));
  chip.destroy();
  return samples;
}

const moduleMemory = () => new Uint8Array(ym.memory.buffer).slice();

function detached(type, length) {
  const array = new type(length);
  structuredClone(array.buffer, { transfer: [array.buffer] });
  return array;
}

// Gives call a playing chip and a function that destroys it, for the
// argument's own code; returns what the call threw, how often that code
// ran, and the module's memory after the chip is gone.
function attack(call) {
  const chip = playingChip();
  let runs = 0;
  let thrown = null;
  try {
    call(chip, () => {
      ++runs;
      chip.destroy();
    });
  } catch (error) {
    thrown = error;
  }
  chip.destroy();
  return { thrown, runs, memory: moduleMemory() };
}

test("arguments whose code destroys the chip, proxies, views of the module's memory and detached arrays change no byte of it", () => {
  const expected = freshSamples();
  const carrier = ym.builtinPatch(0, 1)[1];
  const destroying = (destroy, value) => ({ valueOf() { destroy(); return value; } });
  const cases = [
    ["a patch field's getter", (chip, destroy) => chip.setPatch(3, {
      ...carrier, get release() { destroy(); return 5; } }), Error, /destroyed/, 1],
    ["a patch's proxy", (chip, destroy) => chip.setPatch(3, new Proxy(carrier, {
      get(target, key) { destroy(); return target[key]; } })), Error, /destroyed/, 13],
    ["a typed array's proxy", (chip, destroy) => chip.renderMono(new Proxy(new Int16Array(4096), {
      get(target, key) { destroy(); return target[key]; } })), RangeError, /Int16Array/, 0],
    ["a right channel's proxy", (chip, destroy) => chip.renderStereo(new Float32Array(16),
      new Proxy(new Float32Array(16), { getPrototypeOf() { destroy(); return Float32Array.prototype; } })),
    RangeError, /right/, 0],
    ["a patch dump's proxy", (chip, destroy) => chip.loadPatchDump(new Proxy(new Uint8Array(152), {
      get(target, key) { destroy(); return target[key]; } })), RangeError, /dump/, 0],
    ["samples over addresses 0-4095", (chip) => chip.renderMono(new Int16Array(ym.memory.buffer, 0, 2048)),
      RangeError, /module's memory/, 0],
    ["stereo samples over the chip", (chip) => chip.renderStereo(new Float32Array(ym.memory.buffer, chip.pointer, 64),
      new Float32Array(64)), RangeError, /module's memory/, 0],
    ["a detached output", (chip) => chip.renderMono(detached(Int16Array, 4096)), TypeError, /detached/, 0],
    ["a detached patch dump", (chip) => chip.loadPatchDump(detached(Uint8Array, 152)), TypeError, /detached/, 0],
    ["numbers with code", (chip, destroy) => chip.writeRegister(destroying(destroy, 0x30), 0x10),
      RangeError, /object/, 0],
    ["a gain with code", (chip, destroy) => chip.setGains(0, destroying(destroy, 1), 1), RangeError, /left/, 0],
    ["a patch field with code", (chip, destroy) => chip.setPatch(3, { ...carrier, multiple: destroying(destroy, 1) }),
      RangeError, /multiple/, 0],
    ["a symbol", (chip) => chip.setVariant(Symbol("variant")), RangeError, /Symbol\(variant\)/, 0],
  ];
  attack(() => {});
  const untouched = attack(() => {}).memory;
  for (const [name, call, type, message, runs] of cases) {
    const result = attack(call);
    assert.ok(result.thrown instanceof type, `${name}: ${result.thrown}`);
    assert.match(result.thrown.message, message, name);
    assert.equal(result.runs, runs, `${name}: how often the argument's code ran`);
    assert.ok(Buffer.from(result.memory).equals(untouched), `${name}: the module's memory changed`);
  }
  assert.deepEqual(freshSamples(), expected);
});

test("a typed array's own length or subclass methods never run, and a patch field is read once", () => {
  const expected = freshSamples();
  const carrier = ym.builtinPatch(0, 1)[1];
  let runs = 0;
  // Gives the true length, but destroys the chip when asked again.
  const destroying = (array, chip) => {
    const length = array.length;
    let reads = 0;
    return Object.defineProperty(array, "length", {
      get() {
        ++runs;
        if (++reads === 2) chip.destroy();
        return length;
      },
    });
  };
  class Lying extends Float32Array {
    get length() { ++runs; return 1 << 20; }
    set() { ++runs; }
    subarray() { ++runs; return this; }
  }
  // The value checked is the value used: 1 first, 0x7FFFFFFF after.
  const changing = () => {
    let reads = 0;
    return new Proxy({ ...carrier, multiple: 1 }, {
      get(target, key) {
        ++reads;
        return key === "multiple" && reads > 13 ? 0x7FFFFFFF : target[key];
      },
    });
  };
  const plainPatch = (chip) => chip.setPatch(3, { ...carrier, multiple: 1 });
  const cases = [
    ["renderStereo", (chip) => chip.renderStereo(destroying(new Int16Array(4096), chip), new Int16Array(4096)),
      (chip) => chip.renderStereo(new Int16Array(4096), new Int16Array(4096))],
    ["renderMono", (chip) => chip.renderMono(destroying(new Float32Array(3000), chip)),
      (chip) => chip.renderMono(new Float32Array(3000))],
    ["a subclass", (chip) => chip.renderStereo(new Lying(2500), new Lying(2500)),
      (chip) => chip.renderStereo(new Float32Array(2500), new Float32Array(2500))],
    ["loadPatchDump", (chip) => chip.loadPatchDump(destroying(new Uint8Array(152).fill(0x21), chip)),
      (chip) => chip.loadPatchDump(new Uint8Array(152).fill(0x21))],
    ["setPatch", (chip) => chip.setPatch(3, changing()), plainPatch],
  ];
  const contents = (result) => [result ?? []].flat().map((array) => Array.from(array));
  for (const [name, call, plain] of cases) {
    const hostile = playingChip();
    const control = playingChip();
    assert.deepEqual(contents(call(hostile)), contents(plain(control)), name);
    assert.equal(runs, 0, `${name}: the array's own code ran`);
    assert.deepEqual(hostile.renderMono(new Int16Array(4000)), control.renderMono(new Int16Array(4000)), name);
    hostile.destroy();
    control.destroy();
  }
  assert.throws(() => ym.unpackPatch(Object.defineProperty(new Uint8Array(7), "length", { value: 8 })), RangeError);
  assert.deepEqual(ym.packPatch([changing(), carrier]), ym.packPatch([{ ...carrier, multiple: 1 }, carrier]));
  assert.deepEqual(freshSamples(), expected);
});

test("a destroyed chip throws Error from every method but destroy, which does nothing again", () => {
  const chip = new ym.Chip(3579545, 44100);
  chip.destroy();
  chip.destroy();
  const patch = ym.builtinPatch(0, 1)[0];
  for (const call of [
    () => chip.pointer, () => chip.writeRegister(0x30, 0x10), () => chip.writeIo(0, 0x30),
    () => chip.renderMono(new Int16Array(16)), () => chip.renderStereo(new Float32Array(16), new Float32Array(16)),
    () => chip.setPan(0, 3), () => chip.setGains(0, 1, 1), () => chip.setMuteMask(1), () => chip.flipMuteMask(1),
    () => chip.loadToneSet(1), () => chip.loadPatchDump(new Uint8Array(152)), () => chip.setPatch(0, patch),
    () => chip.refreshAll(), () => chip.setOutputRate(48000), () => chip.setVariant(1), () => chip.reset(),
  ]) assert.throws(call, (error) => error.constructor === Error && /destroyed/.test(error.message), call.toString());
});

// Last: the memory it grows stays grown.
test("an argument's getter that grows the module's memory changes nothing of the call", () => {
  const carrier = ym.builtinPatch(0, 1)[1];
  const growing = () => ({
    ...carrier,
    get attack() {
      ym.free(ym.malloc(ym.memory.buffer.byteLength));
      return 12;
    },
  });
  const before = ym.memory.buffer.byteLength;
  const hostile = playingChip();
  const control = playingChip();
  const stale = new Int16Array(ym.memory.buffer, 0, 16);
  hostile.setPatch(3, growing());
  control.setPatch(3, { ...carrier, attack: 12 });
  assert.ok(ym.memory.buffer.byteLength > before, "the memory grew");
  assert.deepEqual(hostile.renderMono(new Int16Array(4000)), control.renderMono(new Int16Array(4000)));
  assert.deepEqual(ym.packPatch([growing(), growing()]), ym.packPatch([{ ...carrier, attack: 12 }, { ...carrier, attack: 12 }]));
  assert.throws(() => hostile.renderMono(stale), TypeError, "a view of the memory before it grew");
  hostile.destroy();
  control.destroy();
});
