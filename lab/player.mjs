// Notes on the nine melody channels, and the take recorded from them. A key
// takes the channel released longest ago (a held one only when all nine are
// held); every register write goes to the chip at once and, while
// recording, with its time in the phrase's ticks into the take, so that the
// take renders again as it was heard. The writes of a key, and the
// phrase's ticks, are the module's. A take begins at the first key pressed
// after record(), and stop() ends it where its sound has died away.
const CHANNELS = 9;

export function player(ym, write, setting) {
  // key: what holds the channel (a MIDI note number, or another name), or null.
  const channels = Array.from({ length: CHANNELS }, () => ({ key: null, note: null, freedAt: -Infinity }));
  let melodyChannels = CHANNELS;
  let standing = [];  // the writes that set the mode now on, which a take starts with
  let recording = false;
  let phrase = null;  // the take being recorded, once a key is pressed
  let phraseStart = 0;

  function tick() {
    return Math.round(((performance.now() - phraseStart) * ym.tickRate) / 1000);
  }

  // A take begins with the first sound after record(), in the mode then on.
  function begin() {
    if (!recording || phrase !== null) return;
    phrase = { voice: Array.from(setting.voice), toneSet: setting.toneSet, events: [], endTick: 0 };
    phraseStart = performance.now();
    for (const [address, data] of standing) record({ tick: 0, kind: "write", address, data });
  }

  function record(event) {
    if (phrase === null) return;
    phrase.events.push(event);
  }

  function play(event) {
    for (const [address, data] of ym.eventWrites(event)) write(address, data);
    record(event);
  }

  // A note { fnum, block } held as `key`, at `volume` (null: the panel's,
  // also when it changes); the key whose channel it took when all were
  // held, or null.
  function press(key, note, volume = null) {
    begin();
    const usable = channels.slice(0, melodyChannels);
    const free = usable.filter((c) => c.key === null);
    const candidates = free.length > 0 ? free : usable;
    const channel = candidates.reduce((a, b) => (b.freedAt < a.freedAt ? b : a));
    const number = channels.indexOf(channel);
    const stolen = channel.key;
    if (stolen !== null) stop(number);
    channel.key = key;
    channel.note = note;
    channel.volume = volume;
    play({ tick: tick(), kind: "keyOn", channel: number, note, instrument: setting.instrument,
      volume: volume ?? setting.volume });
    return stolen;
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
  }

  // The voice, instrument and volume now, also on held notes.
  function update(previousVoice) {
    const writes = [];
    setting.voice.forEach((data, address) => {
      if (previousVoice[address] !== data) writes.push([address, data]);
    });
    channels.forEach((channel, number) => {
      if (channel.key !== null) writes.push(ym.instrumentWrite(number, setting.instrument, channel.volume ?? setting.volume));
    });
    for (const [address, data] of writes) play({ tick: tick(), kind: "write", address, data });
  }

  return {
    press,
    release,
    update,
    held: () => channels.filter((c) => c.key !== null).length,
    // A register write made as it is (a drum's key), into the take too.
    write(address, data) {
      begin();
      play({ tick: tick(), kind: "write", address, data });
    },
    // A mode: its writes made now and at the start of each take; melody on
    // channels 0 to count - 1 only (null: all), notes above stopped (their
    // keys returned).
    setMode(writes, count) {
      standing = writes;
      for (const [address, data] of writes) play({ tick: tick(), kind: "write", address, data });
      melodyChannels = count ?? CHANNELS;
      const stolen = [];
      channels.forEach((channel, number) => {
        if (number >= melodyChannels && channel.key !== null) {
          stolen.push(channel.key);
          stop(number);
        }
      });
      return stolen;
    },
    record() {
      recording = true;
      phrase = null;
    },
    // The take, its keys still held let go at this tick, and ended where
    // its sound has died away; null when no key was pressed.
    stop() {
      recording = false;
      if (phrase === null) return null;
      const take = phrase;
      phrase = null;
      const at = tick();
      channels.forEach((channel, number) => {
        if (channel.key !== null) take.events.push({ tick: at, kind: "keyOff", channel: number, note: channel.note });
      });
      return ym.phraseEndedQuiet(take);
    },
    recording: () => recording,
  };
}
