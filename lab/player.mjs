// Notes on the nine melody channels and the phrase they make. A key takes
// the channel released longest ago (a held one only when all nine are
// held); every register write goes to the chip at once and, with its time in
// 44,100 Hz ticks, into the phrase, so that the phrase renders again as it
// was heard. A phrase begins at a key press after PHRASE_GAP_MS with no key
// down, and ends PHRASE_RELEASE_TICKS after its last event.
import { noteBlockHigh, noteFnumLow } from "./notes.mjs";
import { keyOff, keyOn, PHRASE_RELEASE_TICKS, PHRASE_TICK_RATE, phraseDefault } from "./phrase.mjs";

const CHANNELS = 9;
const PHRASE_GAP_MS = 2000;

export function player(write, setting) {
  // key: what holds the channel (a MIDI note number, or another name), or null.
  const channels = Array.from({ length: CHANNELS }, () => ({ key: null, note: null, freedAt: -Infinity }));
  let phrase = null;
  let phraseStart = 0;
  let lastKeyAt = -Infinity;

  function tick() {
    return Math.round(((performance.now() - phraseStart) * PHRASE_TICK_RATE) / 1000);
  }

  function record(event) {
    if (phrase === null) return;
    phrase.events.push(event);
    phrase.endTick = event.tick + PHRASE_RELEASE_TICKS;
  }

  function send(address, data) {
    write(address, data);
    record({ tick: tick(), kind: "write", address, data });
  }

  // A note { fnum, block } held as `key`.
  function press(key, note) {
    const now = performance.now();
    if (channels.every((c) => c.key === null) && now - lastKeyAt > PHRASE_GAP_MS) {
      phrase = { voice: Array.from(setting.voice), events: [], endTick: 0 };
      phraseStart = now;
    }
    lastKeyAt = now;
    const free = channels.filter((c) => c.key === null);
    const candidates = free.length > 0 ? free : channels;
    const channel = candidates.reduce((a, b) => (b.freedAt < a.freedAt ? b : a));
    const number = channels.indexOf(channel);
    if (channel.key !== null) stop(number);
    channel.key = key;
    channel.note = note;
    const event = keyOn(tick(), number, note, setting.instrument, setting.volume);
    write(0x30 + number, (event.instrument << 4) | event.volume);
    write(0x10 + number, noteFnumLow(note));
    write(0x20 + number, noteBlockHigh(note, true));
    record(event);
  }

  function stop(number) {
    const channel = channels[number];
    write(0x20 + number, noteBlockHigh(channel.note, false));
    record(keyOff(tick(), number, channel.note));
    channel.key = null;
    channel.freedAt = performance.now();
  }

  function release(key) {
    const number = channels.findIndex((c) => c.key === key);
    if (number >= 0) stop(number);
    lastKeyAt = performance.now();
  }

  // The voice, instrument and volume now, also on held notes.
  function update(previousVoice) {
    setting.voice.forEach((data, address) => {
      if (previousVoice[address] !== data) send(address, data);
    });
    channels.forEach((channel, number) => {
      if (channel.key !== null) send(0x30 + number, (setting.instrument << 4) | setting.volume);
    });
  }

  return {
    press,
    release,
    update,
    held: () => channels.filter((c) => c.key !== null).length,
    // The last phrase played, or the default phrase of the voice.
    phrase: () => phrase ?? phraseDefault(setting.voice),
  };
}
