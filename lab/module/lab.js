// The lab module's JavaScript face: the chip's class and functions (from
// wasm/chip.js, placed before this file) and the formats the console
// writes, through lab_module.cpp. The build places the loader, chip.js and
// this file inside one function whose result is the library: see
// lab/module/build. Arguments out of range throw RangeError.

// The C functions of lab_module.cpp.
const LAB_FUNCTIONS = [
  "lab_figures", "lab_note_parse", "lab_note_from_midi", "lab_note_name", "lab_voice_form",
  "lab_voice_parse", "lab_voice_field_count", "lab_voice_field_name", "lab_voice_field_max",
  "lab_voice_field_modulator_only", "lab_voice_field_get", "lab_voice_field_set", "lab_multiple_halves",
  "lab_builtin_voice", "lab_instrument_name", "lab_rhythm_on_writes", "lab_rhythm_keys_write", "lab_rhythm_name",
  "lab_bank_clear", "lab_bank_comment", "lab_bank_count", "lab_bank_voice", "lab_bank_add", "lab_bank_rename",
  "lab_bank_duplicate", "lab_bank_delete", "lab_bank_move", "lab_bank_rip", "lab_instrument_read",
  "lab_instrument_number", "lab_instrument_name_read", "lab_fui", "lab_envelope", "lab_event_writes",
  "lab_instrument_write", "lab_phrase_new", "lab_phrase_default", "lab_phrase_of_notes", "lab_bad_note",
  "lab_phrase_add", "lab_phrase_end_tick", "lab_phrase_tone_set", "lab_phrase_event", "lab_phrase_vgm",
  "lab_phrase_wav", "lab_phrase_end_quiet", "lab_phrase_delete",
];

// PhraseEventKind's values, by their index.
const EVENT_KINDS = ["write", "keyOn", "keyOff"];
// lab_voice_form's forms, by their number.
const VOICE_FORMS = ["hex", "cArray", "dbLines", "fields"];
// The scratch area: an event's nine words, a voice, a size, sixteen writes.
const AT_EVENT = 0;
const AT_VOICE = 36;
const AT_SIZE = 44;
const AT_WRITES = 48;
const SCRATCH = 80;
// lab_figures's, in its order.
const FIGURES = ["masterClock", "sampleRate", "outputGain", "tickRate", "releaseTicks", "phraseMaxTicks",
  "rhythmMelodyChannels"];
// lab_figures's rates of a WAV, after FIGURES.
const WAV_RATES = 3;

function bindLab(mod) {
  const api = bindModule(mod);
  const scratch = mod._malloc(SCRATCH);
  const bytes = (address, length) => new Uint8Array(mod.memory.buffer, address, length);
  const words = (address, length) => new Uint32Array(mod.memory.buffer, address, length);

  // Texts go both ways in UTF-8; only the page and Node pass any, so an
  // AudioWorklet, which may lack TextEncoder and TextDecoder, needs neither.
  function readText(address) {
    if (address === 0) return null;
    const memory = new Uint8Array(mod.memory.buffer);
    const end = memory.indexOf(0, address);
    return new TextDecoder().decode(memory.subarray(address, end));
  }
  // Calls f with the text's address in the module.
  function withText(text, f) {
    if (typeof text !== "string") throw new RangeError(`${text} is not a text`);
    const utf8 = new TextEncoder().encode(text);
    const address = mod._malloc(utf8.length + 1);
    if (address === 0) throw new Error("no memory for a text");
    try {
      bytes(address, utf8.length + 1).set([...utf8, 0]);
      return f(address);
    } finally {
      mod._free(address);
    }
  }
  function voiceIn(voice) {
    const values = Array.from(voice ?? []);
    if (values.length !== 8 || !values.every((b) => Number.isInteger(b) && b >= 0 && b <= 255)) {
      throw new RangeError("voice must be eight bytes 0-255");
    }
    bytes(scratch + AT_VOICE, 8).set(values);
    return scratch + AT_VOICE;
  }
  function writesOut(count) {
    const out = bytes(scratch + AT_WRITES, 2 * count);
    return Array.from({ length: count }, (_, i) => [out[2 * i], out[2 * i + 1]]);
  }
  const noteOut = (packed) => (packed < 0 ? null : { fnum: packed & 0x1ff, block: packed >> 9 });

  function eventIn(event) {
    const values = [event.tick, EVENT_KINDS.indexOf(event.kind), event.channel ?? 0, event.note?.fnum ?? 0,
      event.note?.block ?? 0, event.instrument ?? 0, event.volume ?? 0, event.address ?? 0, event.data ?? 0];
    if (!values.every((v) => Number.isInteger(v) && v >= 0 && v <= 0xffffffff)) {
      throw new RangeError(`not an event of a phrase: ${String(event?.kind).slice(0, 20)} at ${String(event?.tick).slice(0, 20)}`);
    }
    words(scratch + AT_EVENT, values.length).set(values);
    return scratch + AT_EVENT;
  }
  function eventOut() {
    const [tick, kind, channel, fnum, block, instrument, volume, address, data] = words(scratch + AT_EVENT, 9);
    const name = EVENT_KINDS[kind];
    if (name === "write") return { tick, kind: name, address, data };
    const note = { fnum, block };
    return name === "keyOn" ? { tick, kind: name, channel, note, instrument, volume } : { tick, kind: name, channel, note };
  }

  function phraseOut(pointer) {
    try {
      const events = [];
      for (let i = 0; mod._lab_phrase_event(pointer, i, scratch + AT_EVENT); ++i) events.push(eventOut());
      return { voice: Array.from(bytes(scratch + AT_VOICE, 8)), toneSet: mod._lab_phrase_tone_set(pointer), events,
        endTick: mod._lab_phrase_end_tick(pointer) };
    } finally {
      mod._lab_phrase_delete(pointer);
    }
  }
  function tooLong() {
    return new RangeError(`a phrase lasts at most ${api.phraseMaxTicks} ticks`);
  }
  // Calls f with the phrase made in the module.
  function withPhrase(phrase, f) {
    const endTick = phrase?.endTick;
    if (!Number.isInteger(endTick) || endTick < 0 || endTick > 0xffffffff) throw tooLong();
    const toneSet = phrase.toneSet ?? 0;
    checkInteger(toneSet, 0, 2, "toneSet");
    const pointer = mod._lab_phrase_new(voiceIn(phrase.voice), endTick, toneSet);
    if (pointer === 0) throw tooLong();
    try {
      for (const event of phrase.events) {
        if (!mod._lab_phrase_add(pointer, eventIn(event))) {
          throw new RangeError(`an event out of range or order: ${event.kind} at ${event.tick}`);
        }
      }
      return f(pointer);
    } finally {
      mod._lab_phrase_delete(pointer);
    }
  }
  function fileOut(address) {
    if (address === 0) throw new Error("no chip could be made");
    return bytes(address, words(scratch + AT_SIZE, 1)[0]).slice();
  }

  /**
   * masterClock and sampleRate: the chip the files are made on; outputGain:
   * how much louder than the chip they are; tickRate: phrases count time in
   * ticks at this rate; releaseTicks: a phrase's release; phraseMaxTicks:
   * the longest phrase; rhythmMelodyChannels: the melody channels in rhythm
   * mode.
   */
  mod._lab_figures(scratch);
  Array.from(words(scratch, FIGURES.length)).forEach((value, i) => { api[FIGURES[i]] = value; });
  /** The rates a phrase's WAV is made at, the chip's own first. */
  api.wavRates = Array.from(words(scratch + 4 * FIGURES.length, WAV_RATES));

  /** A note name ("C#4") or F-number and block ("277@4") as { fnum, block }, or null. */
  api.noteParse = (text) => withText(text, (address) => noteOut(mod._lab_note_parse(address)));
  /** MIDI note 0-127 as { fnum, block }, or null above the chip's range. */
  api.noteFromMidi = (midi) => {
    checkInteger(midi, 0, 127, "midi");
    return noteOut(mod._lab_note_from_midi(midi));
  };
  /** The name of MIDI note 0-127, with sharps. */
  api.noteName = (midi) => {
    checkInteger(midi, 0, 127, "midi");
    return readText(mod._lab_note_name(midi));
  };

  /** The voice as the console prints it: { hex, cArray, dbLines, fields }. */
  api.voiceForms = (voice) => {
    const address = voiceIn(voice);
    return Object.fromEntries(VOICE_FORMS.map((form, n) => [form, readText(mod._lab_voice_form(address, n))]));
  };
  /** Eight hex bytes (0x or not), separated by spaces or commas or not at all, as a Uint8Array; or null. */
  api.parseVoice = (text) => withText(text, (address) => (
    mod._lab_voice_parse(address, scratch + AT_VOICE) ? bytes(scratch + AT_VOICE, 8).slice() : null));
  /** The voice's fields as the console tables them: { name, max, modulatorOnly }. Read when first asked for. */
  let fields = null;
  Object.defineProperty(api, "voiceFields", {
    enumerable: true,
    get: () => (fields ??= Array.from({ length: mod._lab_voice_field_count() }, (_, field) => ({
      name: readText(mod._lab_voice_field_name(field)),
      max: mod._lab_voice_field_max(field),
      modulatorOnly: mod._lab_voice_field_modulator_only(field) === 1,
    }))),
  });
  /** Field (an index into voiceFields) of side 0 (modulator) or 1 (carrier). */
  const checkField = (field, side) => {
    checkInteger(field, 0, api.voiceFields.length - 1, "field");
    checkInteger(side, 0, 1, "side");
  };
  api.voiceField = (voice, field, side) => {
    checkField(field, side);
    const value = mod._lab_voice_field_get(voiceIn(voice), field, side);
    if (value < 0) throw new RangeError(`no field ${field} on side ${side}`);
    return value;
  };
  /** The voice with the field set to value, as a new Uint8Array. */
  api.withVoiceField = (voice, field, side, value) => {
    checkField(field, side);
    checkInteger(value, 0, 0xffffffff, "value");
    if (!mod._lab_voice_field_set(voiceIn(voice), field, side, value)) {
      throw new RangeError(`field ${field} of side ${side} cannot be ${value}`);
    }
    return bytes(scratch + AT_VOICE, 8).slice();
  };

  /** ML 0-15's multiple of the note, times two (ML 0: 1, half the note). */
  api.multipleTimesTwo = (ml) => {
    checkInteger(ml, 0, 15, "ml");
    return mod._lab_multiple_halves(ml);
  };
  /** The YM2413's names of its instruments, by number: 0 the user voice. Read when first asked for. */
  let names = null;
  Object.defineProperty(api, "instrumentNames", {
    enumerable: true,
    get: () => (names ??= Array.from({ length: 16 }, (_, n) => readText(mod._lab_instrument_name(n)))),
  });
  /** The bytes of built-in instrument 1-15 of tone set 0-2, as a Uint8Array. */
  api.builtinVoice = (toneSet, instrument) => {
    checkInteger(toneSet, 0, 2, "toneSet");
    checkInteger(instrument, 1, 15, "instrument");
    mod._lab_builtin_voice(toneSet, instrument, scratch + AT_VOICE);
    return bytes(scratch + AT_VOICE, 8).slice();
  };

  /**
   * Events: { tick, kind: "write", address, data }, { tick, kind: "keyOn",
   * channel, note, instrument, volume } or { tick, kind: "keyOff", channel,
   * note }; the register writes one makes, as [address, data] pairs.
   */
  api.eventWrites = (event) => {
    const count = mod._lab_event_writes(eventIn(event), scratch + AT_WRITES);
    if (count < 0) throw new RangeError(`an event out of range: ${event.kind} at ${event.tick}`);
    return writesOut(count);
  };
  /** The writes that start rhythm mode, no drum keyed, as [address, data] pairs. */
  api.rhythmOnWrites = () => writesOut(mod._lab_rhythm_on_writes(scratch + AT_WRITES));
  /** Register 0x0E's write, as [address, data], with the drums of `held` (bit n: rhythmNames[n]) keyed. */
  api.rhythmKeysWrite = (rhythmOn, held) => {
    checkInteger(held, 0, 31, "held");
    const packed = mod._lab_rhythm_keys_write(rhythmOn ? 1 : 0, held);
    return [packed >> 8, packed & 0xff];
  };
  /** The drums' names by their bit in register 0x0E. Read when first asked for. */
  let drums = null;
  Object.defineProperty(api, "rhythmNames", {
    enumerable: true,
    get: () => (drums ??= Array.from({ length: 5 }, (_, n) => readText(mod._lab_rhythm_name(n)))),
  });
  /** The write of a channel's instrument and volume, as [address, data]. */
  api.instrumentWrite = (channel, instrument, volume) => {
    checkInteger(channel, 0, 8, "channel");
    checkInteger(instrument, 0, 15, "instrument");
    checkInteger(volume, 0, 15, "volume");
    const packed = mod._lab_instrument_write(channel, instrument, volume);
    return [packed >> 8, packed & 0xff];
  };

  /** Phrases: { voice, events, endTick }. The console's default phrase of a voice. */
  api.phraseDefault = (voice) => phraseOut(mod._lab_phrase_default(voiceIn(voice)));
  /** The notes of a comma-separated list in turn: { phrase }, or { bad } with the text of one that is no note. */
  api.phraseOfNotes = (voice, list) => withText(list, (address) => {
    const pointer = mod._lab_phrase_of_notes(voiceIn(voice), address);
    if (pointer !== 0) return { phrase: phraseOut(pointer) };
    const bad = readText(mod._lab_bad_note());
    if (bad === null) throw tooLong();
    return { bad };
  });
  /**
   * The phrase's VGM and WAV files, as the console writes them; the WAV at
   * one of wavRates (the chip's own, sampleRate, by default), on the
   * phrase's tone set (toneSet, 0 when not given). A VGM cannot select a
   * tone set: its GD3 notes say which one the phrase was made with.
   */
  api.phraseVgm = (phrase) => withPhrase(phrase, (pointer) => fileOut(mod._lab_phrase_vgm(pointer, scratch + AT_SIZE)));
  api.phraseWav = (phrase, rate = api.sampleRate) => {
    if (!api.wavRates.includes(rate)) throw new RangeError(`a WAV is made at ${api.wavRates.join(", ")} Hz, not ${rate}`);
    return withPhrase(phrase, (pointer) => fileOut(mod._lab_phrase_wav(pointer, rate, scratch + AT_SIZE)));
  };
  /**
   * The phrase ended where its sound has died away: within 1 of silence
   * (as the WAV holds it) for a tenth of a second after its last event, at
   * most 5 s after it; a new phrase.
   */
  api.phraseEndedQuiet = (phrase) => withPhrase({ ...phrase, endTick: phrase?.events?.at(-1)?.tick ?? 0 }, (pointer) => {
    const endTick = mod._lab_phrase_end_quiet(pointer);
    if (endTick === 0) throw new Error("no chip could be made");
    return { ...phrase, endTick };
  });
  // Calls f with the bytes' address in the module.
  function withBytes(data, f) {
    const address = mod._malloc(Math.max(1, data.length));
    if (address === 0) throw new Error("no memory for the file");
    try {
      bytes(address, data.length).set(data);
      return f(address);
    } finally {
      mod._free(address);
    }
  }
  // A change's answer: nothing, or an Error saying why nothing changed.
  function changed(address) {
    const error = readText(address);
    if (error !== "") throw new Error(error);
  }

  /**
   * The voice bank, as the console's bank and rip commands keep it: names
   * unique, changes refused with an Error saying why. bank.voices() lists
   * { name, voice, comment }.
   */
  api.bank = {
    clear: () => mod._lab_bank_clear(),
    voices: () => Array.from({ length: mod._lab_bank_count() }, (_, i) => {
      const name = readText(mod._lab_bank_voice(i, scratch + AT_VOICE));
      const voice = Array.from(bytes(scratch + AT_VOICE, 8));
      return { name, voice, comment: readText(mod._lab_bank_comment(i)) };
    }),
    add: (name, voice, comment = "") => withText(name, (nameAt) => withText(comment, (commentAt) =>
      changed(mod._lab_bank_add(nameAt, voiceIn(voice), commentAt)))),
    rename: (index, name) => withText(name, (address) => changed(mod._lab_bank_rename(index, address))),
    duplicate: (index) => changed(mod._lab_bank_duplicate(index)),
    remove: (index) => changed(mod._lab_bank_delete(index)),
    move: (from, to) => changed(mod._lab_bank_move(from, to)),
    /** A VGM file's (inflated) user voices as the bank, named as `rip` names them. */
    rip: (data, source) => withBytes(data, (address) => withText(source, (name) =>
      changed(mod._lab_bank_rip(address, data.length, name)))),
  };
  /**
   * Operator side's (0 modulator, 1 carrier) envelope as the chip runs it:
   * the voice keyed on with note { fnum, block } at tick 0 and off at
   * keyOffTick, at `points` even steps to endTick; levels 0 (loudest) to
   * 127 (silent).
   */
  api.envelope = (voice, side, note, keyOffTick, endTick, points) => {
    checkInteger(points, 1, 4096, "points");
    const out = mod._malloc(points);
    if (out === 0) throw new Error("no memory for the envelope");
    try {
      if (!mod._lab_envelope(voiceIn(voice), side, note.fnum, note.block, keyOffTick, endTick, points, out)) {
        throw new RangeError("no envelope of these arguments");
      }
      return Array.from(bytes(out, points));
    } finally {
      mod._free(out);
    }
  };
  /** A .fui or .dmp file's voice: { name, voice, instrument }, or an Error saying what is wrong. */
  api.readInstrument = (data, kind) => {
    const kinds = ["fui", "dmp"];
    if (!kinds.includes(kind)) throw new RangeError(`${kind} is not fui or dmp`);
    withBytes(data, (address) => changed(mod._lab_instrument_read(address, data.length, kinds.indexOf(kind), scratch + AT_VOICE)));
    const voice = Array.from(bytes(scratch + AT_VOICE, 8));
    return { name: readText(mod._lab_instrument_name_read()), voice, instrument: mod._lab_instrument_number() };
  };
  /** The voice, or built-in instrument 1-15 of the tone set, as a .fui file. */
  api.fui = (name, toneSet, instrument, voice) => {
    checkInteger(toneSet, 0, 2, "toneSet");
    checkInteger(instrument, 0, 15, "instrument");
    return withText(name, (address) => fileOut(mod._lab_fui(address, toneSet, instrument, voiceIn(voice), scratch + AT_SIZE)));
  };
  /** The search of `match`: see lab_match.js. */
  api.match = bindMatch(mod);
  return api;
}

let labLibrary = null;

/** Instantiates the module, synchronously, once; the chip's class and the lab's functions. */
function loadLabSync() {
  if (labLibrary === null) {
    const mod = {};
    createYm2413Module(mod);
    if (mod.memory === undefined) throw new Error("the WebAssembly module did not start");
    labLibrary = bindLab(mod);
  }
  return labLibrary;
}
