// The JavaScript face of the module. The build places this file, after the
// emscripten loader (createYm2413Module), inside one function whose result
// is the library: see wasm/build.

// The C interface, each function under its own name.
const C_FUNCTIONS = [
  "chip_create", "chip_destroy", "chip_reset", "chip_set_output_rate", "chip_set_variant",
  "chip_refresh_all", "chip_write_register", "chip_write_io", "chip_render_mono",
  "chip_render_stereo", "chip_render_mono_block", "chip_set_channel_pan", "chip_set_channel_gains",
  "chip_set_mute_mask", "chip_flip_mute_mask", "chip_load_tone_set", "chip_load_patch_dump",
  "chip_set_patch", "patch_unpack", "patch_pack", "patch_unpack_builtin",
  "chip_read_register", "chip_key_bits", "chip_rhythm_on", "chip_variant", "chip_output_rate",
  "chip_mute_mask", "chip_channel_pan", "chip_channel_gains", "chip_channel_voice", "chip_get_patch",
  "chip_track_output", "chip_slot_envelope", "patch_multiple_x2",
];

// FmPatch: thirteen 32-bit fields in this order, with their limits.
const PATCH_FIELDS = [
  ["totalLevel", 63], ["feedback", 7], ["sustained", 1], ["multiple", 15], ["attack", 15],
  ["decay", 15], ["sustainLevel", 15], ["release", 15], ["keyScaleRate", 1],
  ["keyScaleLevel", 3], ["tremolo", 1], ["vibrato", 1], ["halfWave", 1],
];
const PATCH_BYTES = 4 * PATCH_FIELDS.length;
const PATCH_DUMP_BYTES = 19 * 8;
const SCRATCH_BYTES = 2 * PATCH_BYTES + PATCH_DUMP_BYTES;
const BLOCK_SAMPLES = 2048;

// What an argument is, for a message: no conversion of an object to text,
// which would run its code.
function describe(value) {
  return value !== null && (typeof value === "object" || typeof value === "function") ? typeof value : String(value);
}

function checkInteger(value, low, high, name) {
  if (!Number.isInteger(value) || value < low || value > high) {
    throw new RangeError(`${name} must be an integer from ${low} to ${high}, not ${describe(value)}`);
  }
}

// A typed array's kind, buffer, offset and length, read through the
// built-in accessors: an own or inherited `length`, a subclass's methods or
// a Proxy's traps never run, and a Proxy is no typed array.
const typedArrayPrototype = Object.getPrototypeOf(Int8Array.prototype);
const typedArrayAccessor = (key) =>
  Function.prototype.call.bind(Object.getOwnPropertyDescriptor(typedArrayPrototype, key).get);
const typedArrayKind = typedArrayAccessor(Symbol.toStringTag);
const typedArrayBuffer = typedArrayAccessor("buffer");
const typedArrayOffset = typedArrayAccessor("byteOffset");
const typedArrayLength = typedArrayAccessor("length");

// A fresh view of the memory of array, one of types (else RangeError with
// message): the class works on it alone. A detached buffer throws TypeError.
function viewOf(array, types, message) {
  const kind = typedArrayKind(array);
  const type = types.find((t) => t.name === kind);
  if (type === undefined) throw new RangeError(message);
  return new type(typedArrayBuffer(array), typedArrayOffset(array), typedArrayLength(array));
}

function bytesOf(array, length, name) {
  const message = `${name} must be a Uint8Array of ${length} bytes`;
  const view = viewOf(array, [Uint8Array], message);
  if (view.length !== length) throw new RangeError(message);
  return view;
}

// The fields of a patch, each read once and checked: a getter cannot change
// a value between its check and its use.
function patchValues(patch, name) {
  if (patch === null || typeof patch !== "object") throw new RangeError(`${name} must be a patch`);
  return PATCH_FIELDS.map(([field, high]) => {
    const value = patch[field];
    checkInteger(value, 0, high, `${name}.${field}`);
    return value;
  });
}

function bindModule(mod) {
  const api = {};
  for (const name of C_FUNCTIONS) api[name] = mod["_" + name];
  api.malloc = mod._malloc;
  api.free = mod._free;
  api.memory = mod.memory;
  api.ym2413_render_stereo_block = mod._ym2413_render_stereo_block;

  // One scratch area for the conversions: two patches, then a patch dump.
  const scratch = mod._malloc(SCRATCH_BYTES);
  const words = () => new Uint32Array(mod.memory.buffer, scratch, 2 * PATCH_FIELDS.length);
  const writePatches = (patches) => words().set(patches.flat());
  const readPatches = () => {
    const w = words();
    return [0, 1].map((side) => Object.fromEntries(
      PATCH_FIELDS.map(([field], i) => [field, w[side * PATCH_FIELDS.length + i]])));
  };
  const bytesAt = (length) => new Uint8Array(mod.memory.buffer, scratch + 2 * PATCH_BYTES, length);

  /** Voice registers (8 bytes) to its modulator and carrier patches. */
  api.unpackPatch = (voice) => {
    const bytes = bytesOf(voice, 8, "voice");
    bytesAt(8).set(bytes);
    mod._patch_unpack(scratch + 2 * PATCH_BYTES, scratch);
    return readPatches();
  };
  /** A modulator and carrier pair back to the 8 voice bytes. */
  api.packPatch = (pair) => {
    if (!Array.isArray(pair) || pair.length !== 2) throw new RangeError("pair must hold two patches");
    const modulator = patchValues(pair[0], "pair[0]");
    writePatches([modulator, patchValues(pair[1], "pair[1]")]);
    mod._patch_pack(scratch, scratch + 2 * PATCH_BYTES);
    return bytesAt(8).slice();
  };
  /** The modulator and carrier of a built-in voice (tone set 0-2, voice 0-18). */
  api.builtinPatch = (toneSet, voice) => {
    checkInteger(toneSet, 0, 2, "toneSet");
    checkInteger(voice, 0, 18, "voice");
    mod._patch_unpack_builtin(toneSet, voice, scratch);
    return readPatches();
  };

  /** One chip. Arguments outside the documented limits throw RangeError. */
  class Chip {
    #chip;
    #block;
    /** masterClock 1-4294967295 Hz; outputRate 0 (the chip's own, masterClock / 72) or 1-4294967295. */
    constructor(masterClock = 3579545, outputRate = 0) {
      checkInteger(masterClock, 1, 0xFFFFFFFF, "masterClock");
      checkInteger(outputRate, 0, 0xFFFFFFFF, "outputRate");
      this.#chip = mod._chip_create(masterClock, outputRate);
      this.#block = this.#chip === 0 ? 0 : mod._malloc(4 * BLOCK_SAMPLES);
      if (this.#block === 0) {
        mod._chip_destroy(this.#chip);
        throw new Error("no memory for a chip");
      }
    }

    /** The chip's address in the module's memory, for the C functions. */
    get pointer() {
      return this.#live();
    }

    #live() {
      if (this.#chip === 0) throw new Error("the chip is destroyed");
      return this.#chip;
    }

    /** Register 0x00-0xFF (0x40 and above ignored, as the chip does), value 0-255. */
    writeRegister(address, value) {
      checkInteger(address, 0, 255, "address");
      checkInteger(value, 0, 255, "value");
      mod._chip_write_register(this.#live(), address, value);
    }

    /** Port 0 latches the register address, port 1 writes its data. */
    writeIo(port, value) {
      checkInteger(port, 0, 1, "port");
      checkInteger(value, 0, 255, "value");
      mod._chip_write_io(this.#live(), port, value);
    }

    /** Fills out (Int16Array, or Float32Array scaled by 1/32768) with the next samples. */
    renderMono(out) {
      const samples = samplesOf(out, "out");
      const chip = this.#live();
      const block = this.#block;
      for (let done = 0; done < samples.length; done += BLOCK_SAMPLES) {
        const count = Math.min(BLOCK_SAMPLES, samples.length - done);
        mod._chip_render_mono_block(chip, block, count);
        copySamples(samples, done, block, count);
      }
      return out;
    }

    /** Fills left and right (both Int16Array or both Float32Array, of one length). */
    renderStereo(left, right) {
      const leftSamples = samplesOf(left, "left");
      const rightSamples = samplesOf(right, "right");
      if (leftSamples.constructor !== rightSamples.constructor || leftSamples.length !== rightSamples.length) {
        throw new RangeError("left and right must be arrays of one type and length");
      }
      const chip = this.#live();
      const block = this.#block;
      const half = BLOCK_SAMPLES / 2;
      for (let done = 0; done < leftSamples.length; done += half) {
        const count = Math.min(half, leftSamples.length - done);
        mod._ym2413_render_stereo_block(chip, block, block + 2 * half, count);
        copySamples(leftSamples, done, block, count);
        copySamples(rightSamples, done, block + 2 * half, count);
      }
      return [left, right];
    }

    /** Track 0-15 (melody 0-8, bass drum 9, HH 10, SD 11, TOM 12, CYM 13); bits 0-3: 2 left, 1 right. */
    setPan(track, bits) {
      checkInteger(track, 0, 15, "track");
      checkInteger(bits, 0, 3, "bits");
      mod._chip_set_channel_pan(this.#live(), track, bits);
    }

    /** Stereo gains of a track: finite numbers. */
    setGains(track, left, right) {
      checkInteger(track, 0, 15, "track");
      for (const [gain, name] of [[left, "left"], [right, "right"]]) {
        if (typeof gain !== "number" || !Number.isFinite(gain)) {
          throw new RangeError(`${name} must be a finite number, not ${gain}`);
        }
      }
      const chip = this.#live();
      const gains = new Float32Array(mod.memory.buffer, scratch, 2);
      gains[0] = left;
      gains[1] = right;
      mod._chip_set_channel_gains(chip, track, scratch);
    }

    /** Mutes the tracks whose bits are set (0-0x3FFF); returns the previous mask. */
    setMuteMask(mask) {
      checkInteger(mask, 0, 0x3FFF, "mask");
      return mod._chip_set_mute_mask(this.#live(), mask) >>> 0;
    }

    /** Flips the mute bits given (0-0x3FFF); returns the previous mask. */
    flipMuteMask(bits) {
      checkInteger(bits, 0, 0x3FFF, "bits");
      return mod._chip_flip_mute_mask(this.#live(), bits) >>> 0;
    }

    /** Built-in tone set 0-2 into every patch but the user voice's registers. */
    loadToneSet(toneSet) {
      checkInteger(toneSet, 0, 2, "toneSet");
      mod._chip_load_tone_set(this.#live(), toneSet);
    }

    /** 19 voices of 8 register bytes each (152 bytes). */
    loadPatchDump(dump) {
      const bytes = bytesOf(dump, PATCH_DUMP_BYTES, "dump");
      const chip = this.#live();
      bytesAt(PATCH_DUMP_BYTES).set(bytes);
      mod._chip_load_patch_dump(chip, scratch + 2 * PATCH_BYTES);
    }

    /** Patch entry 0-37: 2v is voice v's modulator, 2v+1 its carrier. */
    setPatch(index, patch) {
      checkInteger(index, 0, 37, "index");
      const values = patchValues(patch, "patch");
      const chip = this.#live();
      writePatches([values]);
      mod._chip_set_patch(chip, index, scratch);
    }

    /** Makes playing slots pick up loaded patches. */
    refreshAll() {
      mod._chip_refresh_all(this.#live());
    }

    /** 0 (the chip's own rate) or 1-4294967295 Hz. */
    setOutputRate(outputRate) {
      checkInteger(outputRate, 0, 0xFFFFFFFF, "outputRate");
      mod._chip_set_output_rate(this.#live(), outputRate);
    }

    /** Chip variant 0-255 (1: no rhythm mode). */
    setVariant(variant) {
      checkInteger(variant, 0, 255, "variant");
      mod._chip_set_variant(this.#live(), variant);
    }

    reset() {
      mod._chip_reset(this.#live());
    }

    /** Frees the chip; later calls throw. Destroying twice does nothing. */
    destroy() {
      if (this.#chip === 0) return;
      mod._free(this.#block);
      mod._chip_destroy(this.#chip);
      this.#chip = 0;
      this.#block = 0;
    }
  }

  // The module writes its samples into its own memory and they are copied
  // out from there: an output inside that memory could overlap the chip.
  function samplesOf(array, name) {
    const samples = viewOf(array, [Int16Array, Float32Array], `${name} must be an Int16Array or a Float32Array`);
    if (samples.buffer === mod.memory.buffer) throw new RangeError(`${name} must not lie in the module's memory`);
    return samples;
  }

  function copySamples(out, at, address, count) {
    const samples = new Int16Array(mod.memory.buffer, address, count);
    if (out instanceof Int16Array) {
      out.set(samples, at);
      return;
    }
    for (let i = 0; i < count; ++i) out[at + i] = samples[i] / 32768;
  }

  api.Chip = Chip;
  return api;
}

let library = null;

/**
 * Instantiates the module, synchronously, once: later calls give the same
 * one. Its bytes are inside this file: nothing is fetched. Being synchronous,
 * it serves an AudioWorklet, whose processor must be registered at once.
 */
function loadSync() {
  if (library === null) {
    const mod = {};
    createYm2413Module(mod);
    if (mod.memory === undefined) throw new Error("the WebAssembly module did not start");
    library = bindModule(mod);
  }
  return library;
}

/** loadSync as a promise. */
function load() {
  return new Promise((resolve) => resolve(loadSync()));
}
