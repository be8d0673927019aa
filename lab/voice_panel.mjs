// The voice panel: every field of the user voice as a named control with its
// range, the eight register bytes in hex, and the instrument, tone set and
// volume played. The fields, their ranges and the bytes' text are the
// module's, as the console tables and reads them, and the fields go to and
// from the bytes through the chip's own decoding, so both views always say
// what the chip reads.
const OPERATORS = ["mod", "car"];
const INSTRUMENTS = [
  "user voice", "1 violin", "2 guitar", "3 piano", "4 flute", "5 clarinet", "6 oboe", "7 trumpet",
  "8 organ", "9 horn", "10 synthesizer", "11 harpsichord", "12 vibraphone", "13 synth bass",
  "14 acoustic bass", "15 electric guitar",
];
const TONE_SETS = 3;

function element(tag, properties = {}, children = []) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

// Builds the panel in `root`; onChange(setting) after every change, where
// setting = { voice, instrument, toneSet, volume }.
export function voicePanel(root, ym, onChange) {
  const setting = { voice: new Uint8Array(8), instrument: 0, toneSet: 0, volume: 0 };
  const controls = new Map();  // "mod AR" -> input

  const table = element("table", { className: "fields" });
  table.append(element("tr", {}, [element("th"), ...ym.voiceFields.map(({ name, max }) =>
    element("th", { title: `0-${max}` }, [name]))]));
  for (const [side, operator] of OPERATORS.entries()) {
    const row = element("tr", {}, [element("th", {}, [operator])]);
    for (const [field, { name: label, max: high, modulatorOnly }] of ym.voiceFields.entries()) {
      if (modulatorOnly && side === 1) {
        row.append(element("td"));
        continue;
      }
      const name = `${operator} ${label}`;
      const input = high === 1
        ? element("input", { type: "checkbox" })
        : element("input", { type: "number", min: 0, max: high, step: 1 });
      input.setAttribute("aria-label", name);
      input.title = `${name} (0-${high})`;
      input.dataset.field = field;
      input.dataset.side = side;
      input.addEventListener("input", () => fromControls(input));
      // A value out of range stays marked while typed, and goes when left.
      input.addEventListener("change", showControls);
      controls.set(name, input);
      row.append(element("td", {}, [input]));
    }
    table.append(row);
  }

  const bytes = element("input", { className: "bytes", spellcheck: false, title: "registers 00-07 in hex" });
  bytes.setAttribute("aria-label", "registers 00-07");
  bytes.addEventListener("input", () => {
    const voice = ym.parseVoice(bytes.value);
    bytes.classList.toggle("bad", voice === null);
    if (voice !== null) setVoice(voice, { keepText: true });
  });

  const instrument = element("select", {}, INSTRUMENTS.map((text, n) => element("option", { value: n }, [text])));
  instrument.setAttribute("aria-label", "instrument");
  const toneSet = element("select", {}, [...Array(TONE_SETS).keys()].map((n) =>
    element("option", { value: n }, [`tone set ${n}`])));
  toneSet.setAttribute("aria-label", "tone set");
  const volume = element("input", { type: "number", min: 0, max: 15, step: 1, value: 0,
    title: "attenuation 0-15 (3 dB steps)" });
  volume.setAttribute("aria-label", "volume");
  for (const [control, key] of [[instrument, "instrument"], [toneSet, "toneSet"], [volume, "volume"]]) {
    control.addEventListener("input", () => {
      const value = Number(control.value);
      if (Number.isInteger(value) && value >= 0 && value <= 15) {
        setting[key] = value;
        onChange(setting);
      }
    });
  }

  root.append(
    element("div", { className: "choice" }, [
      element("label", {}, ["registers 00-07 ", bytes]),
      element("label", {}, ["play ", instrument]),
      element("label", {}, [toneSet]),
      element("label", {}, ["volume ", volume]),
    ]),
    table,
  );

  function showControls() {
    for (const input of controls.values()) {
      const value = ym.voiceField(setting.voice, Number(input.dataset.field), Number(input.dataset.side));
      if (input.type === "checkbox") input.checked = value === 1;
      else input.value = value;
      input.classList.remove("bad");
    }
  }

  function fromControls(changed) {
    const value = changed.type === "checkbox" ? Number(changed.checked) : Number(changed.value);
    const bad = !Number.isInteger(value) || value < 0 || value > Number(changed.max || 1);
    changed.classList.toggle("bad", bad);
    if (bad) return;
    setting.voice = ym.withVoiceField(setting.voice, Number(changed.dataset.field), Number(changed.dataset.side), value);
    bytes.value = ym.voiceForms(setting.voice).hex;
    bytes.classList.remove("bad");
    onChange(setting);
  }

  function setVoice(voice, { keepText = false } = {}) {
    setting.voice = Uint8Array.from(voice);
    if (!keepText) bytes.value = ym.voiceForms(setting.voice).hex;
    showControls();
    onChange(setting);
  }

  // A whole setting at once (a clicked step): voice, and what else it gives.
  function load(next) {
    for (const [key, control] of [["instrument", instrument], ["toneSet", toneSet], ["volume", volume]]) {
      if (next[key] !== undefined) {
        setting[key] = next[key];
        control.value = next[key];
      }
    }
    setVoice(next.voice);
  }

  return { setting, load };
}
