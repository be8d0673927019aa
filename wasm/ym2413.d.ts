// ym2413-vantor: the YM2413 (OPLL) emulator as a WebAssembly module.

/** One operator's decoded parameters (FmPatch in ym2413.h). */
export interface Patch {
  totalLevel: number;    // TL 0-63 (0 for a carrier)
  feedback: number;      // FB 0-7 (0 for a carrier)
  sustained: number;     // EG type 0-1
  multiple: number;      // ML 0-15
  attack: number;        // AR 0-15
  decay: number;         // DR 0-15
  sustainLevel: number;  // SL 0-15
  release: number;       // RR 0-15
  keyScaleRate: number;  // KSR 0-1
  keyScaleLevel: number; // KSL 0-3
  tremolo: number;       // AM 0-1
  vibrato: number;       // PM 0-1
  halfWave: number;      // WS 0-1
}

/** A modulator and a carrier: one voice. */
export type PatchPair = [Patch, Patch];

export type Samples = Int16Array | Float32Array;

/**
 * One chip (ym.Chip). Every method throws RangeError for an argument outside
 * its limits, and for sample arrays that are views of the module's memory;
 * TypeError for an array whose buffer is detached. Each argument is read
 * once; typed arrays through the built-in accessors, so a Proxy is no typed
 * array and an own `length` is not read. After destroy(), every other
 * method and `pointer` throw Error.
 */
declare class Chip {
  /** masterClock 1-4294967295 Hz; outputRate 0 (the chip's own, masterClock / 72) or 1-4294967295 Hz. */
  constructor(masterClock?: number, outputRate?: number);
  /** The chip's address in the module's memory, for the C functions. */
  readonly pointer: number;
  /** Register 0x00-0xFF (0x40 and above are ignored, as the chip does), value 0-255. */
  writeRegister(address: number, value: number): void;
  /** Port 0 latches the register address, port 1 writes its data; value 0-255. */
  writeIo(port: number, value: number): void;
  /** Fills out with the next samples (a Float32Array gets them divided by 32768). */
  renderMono<T extends Samples>(out: T): T;
  /** Fills left and right, arrays of one type and length. */
  renderStereo<T extends Samples>(left: T, right: T): [T, T];
  /** Track 0-15 (melody channels 0-8, then BD, HH, SD, TOM, CYM); bits 0-3: 2 left, 1 right. */
  setPan(track: number, bits: number): void;
  /** A track's left and right gains: finite numbers. */
  setGains(track: number, left: number, right: number): void;
  /** Mutes the tracks whose bits are set (0-0x3FFF); returns the previous mask. */
  setMuteMask(mask: number): number;
  /** Flips the given mute bits (0-0x3FFF); returns the previous mask. */
  flipMuteMask(bits: number): number;
  /** Built-in tone set 0-2. */
  loadToneSet(toneSet: number): void;
  /** 19 voices of 8 register bytes (152 bytes). */
  loadPatchDump(dump: Uint8Array): void;
  /** Patch entry 0-37: 2v is voice v's modulator, 2v+1 its carrier. */
  setPatch(index: number, patch: Patch): void;
  /** Makes playing slots pick up loaded patches. */
  refreshAll(): void;
  /** 0 (the chip's own rate) or 1-4294967295 Hz. */
  setOutputRate(outputRate: number): void;
  /** Chip variant 0-255 (1: no rhythm mode). */
  setVariant(variant: number): void;
  reset(): void;
  /** Frees the chip; later calls of the other methods throw Error, a second destroy does nothing. */
  destroy(): void;
}

export type { Chip };

/** The loaded module: the class, patch conversions, and the C interface as it is. */
export interface Ym2413 {
  Chip: typeof Chip;
  /** 8 voice register bytes to the voice's modulator and carrier. */
  unpackPatch(voice: Uint8Array): PatchPair;
  /** A modulator and carrier back to 8 voice register bytes. */
  packPatch(pair: PatchPair): Uint8Array;
  /** A built-in voice: tone set 0-2, voice 0-18. */
  builtinPatch(toneSet: number, voice: number): PatchPair;

  /** The module's memory: pointers below are byte offsets into it. */
  memory: WebAssembly.Memory;
  malloc(bytes: number): number;
  free(pointer: number): void;
  chip_create(masterClock: number, sampleRate: number): number;
  chip_destroy(chip: number): void;
  chip_reset(chip: number): void;
  chip_set_output_rate(chip: number, sampleRate: number): void;
  chip_set_variant(chip: number, variant: number): void;
  chip_refresh_all(chip: number): void;
  chip_write_register(chip: number, address: number, data: number): void;
  chip_write_io(chip: number, port: number, data: number): void;
  chip_render_mono(chip: number): number;
  /** out: the address of two int32 values. */
  chip_render_stereo(chip: number, out: number): void;
  chip_render_mono_block(chip: number, out: number, count: number): void;
  /** count stereo samples: left and right, the addresses of count int16 values each. */
  ym2413_render_stereo_block(chip: number, left: number, right: number, count: number): void;
  chip_set_channel_pan(chip: number, track: number, bits: number): void;
  /** gains: the address of two float values. */
  chip_set_channel_gains(chip: number, track: number, gains: number): void;
  chip_set_mute_mask(chip: number, mask: number): number;
  chip_flip_mute_mask(chip: number, bits: number): number;
  chip_load_tone_set(chip: number, toneSet: number): void;
  chip_load_patch_dump(chip: number, dump: number): void;
  /** patch: the address of one FmPatch (13 uint32 fields, 52 bytes). */
  chip_set_patch(chip: number, index: number, patch: number): void;
  patch_unpack(voice: number, out: number): void;
  patch_pack(patches: number, voice: number): void;
  patch_unpack_builtin(toneSet: number, voice: number, out: number): void;
  chip_read_register(chip: number, address: number): number;
  chip_key_bits(chip: number): number;
  chip_rhythm_on(chip: number): number;
  chip_variant(chip: number): number;
  chip_output_rate(chip: number): number;
  chip_mute_mask(chip: number): number;
  chip_channel_pan(chip: number, track: number): number;
  /** gains: the address of two float values, filled in. */
  chip_channel_gains(chip: number, track: number, gains: number): void;
  chip_channel_voice(chip: number, channel: number): number;
  /** patch: the address of one FmPatch (52 bytes), filled in. */
  chip_get_patch(chip: number, index: number, patch: number): void;
  chip_track_output(chip: number, track: number): number;
  chip_slot_envelope(chip: number, slot: number): number;
  patch_multiple_x2(multiple: number): number;
}

/** Instantiates the module once (its bytes are inside this file); later calls give the same one. */
export function load(): Promise<Ym2413>;
/** The same, synchronously: for an AudioWorklet, whose processor must be registered at once. */
export function loadSync(): Ym2413;
/** Source text of an expression whose value is this library ({ load, loadSync, source }), to embed in a worklet. */
export const source: string;

declare const YM2413: { load: typeof load; loadSync: typeof loadSync; source: string };
export default YM2413;
