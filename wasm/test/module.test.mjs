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
  for (const call of [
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
  for (const read of [ym.chip_read_register, ym.chip_key_bits, ym.chip_rhythm_on, ym.chip_variant,
    ym.chip_output_rate, ym.chip_mute_mask, ym.chip_channel_pan, ym.chip_channel_voice, ym.chip_track_output]) {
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
  const out = ym.malloc(52);
  ym.chip_channel_gains(p, 13, out);
  assert.deepEqual([...new Float32Array(ym.memory.buffer, out, 2)], [0.25, 1.5]);
  ym.chip_get_patch(p, 11, out);
  assert.deepEqual(patchPair([...new Uint32Array(ym.memory.buffer, out, 13), ...new Uint32Array(13)])[0],
    ym.builtinPatch(0, 5)[1]);
  ym.free(out);
  chip.destroy();
});
