// Notes on the nine melody channels and the phrase they make. A key takes
// the channel released longest ago (a held one only when all nine are
// held); every register write goes to the chip at once and, with its time in
// the phrase's ticks, into the phrase, so that the phrase renders again as
// it was heard. The writes of a key, and the phrase's ticks, are the
// module's. A phrase begins at a key press after PHRASE_GAP_MS with no key
// down, and ends the module's release time after its last event.
const CHANNELS = 9;
const PHRASE_GAP_MS = 2000;

export function player(ym, write, setting) {
  // key: what holds the channel (a MIDI note number, or another name), or null.
  const channels = Array.from({ length: CHANNELS }, () => ({ key: null, note: null, freedAt: -Infinity }));
  let phrase = null;
  let phraseStart = 0;
  let lastKeyAt = -Infinity;

  function tick() {
    return Math.round(((performance.now() - phraseStart) * ym.tickRate) / 1000);
  }

  function record(event) {
    if (phrase === null) return;
    phrase.events.push(event);
    phrase.endTick = event.tick + ym.releaseTicks;
  }

  function play(event) {
    for (const [address, data] of ym.eventWrites(event)) write(address, data);
    record(event);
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
    play({ tick: tick(), kind: "keyOn", channel: number, note, instrument: setting.instrument, volume: setting.volume });
  }

  function stop(number) {
    const channel = channels[number];
    play({ tick: tick(), kind: "keyOff", channel: number, note: channel.note });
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
    const writes = [];
    setting.voice.forEach((data, address) => {
      if (previousVoice[address] !== data) writes.push([address, data]);
    });
    channels.forEach((channel, number) => {
      if (channel.key !== null) writes.push(ym.instrumentWrite(number, setting.instrument, setting.volume));
    });
    for (const [address, data] of writes) play({ tick: tick(), kind: "write", address, data });
  }

  return {
    press,
    release,
    update,
    held: () => channels.filter((c) => c.key !== null).length,
    // The last phrase played, or the default phrase of the voice.
    phrase: () => phrase ?? ym.phraseDefault(setting.voice),
  };
}
