// The voice panel: every field of the user voice as a named control with its
// range, the eight register bytes in hex, and the instrument, tone set and
// volume played. The fields, their ranges and the bytes' text are the
// module's, as the console tables and reads them, and the fields go to and
// from the bytes through the chip's own decoding, so both views always say
// what the chip reads.
const OPERATORS = ["mod", "car"];
const TONE_SETS = 3;
// What each field does, and the datasheet's name where it differs from
// ours (by side for the half-wave bits).
const FIELD_HELP = {
  AM: ["tremolo: the level wavers at 3.7 Hz"],
  VIB: ["vibrato: the pitch wavers at 6.4 Hz"],
  EG: ["envelope type: 1 holds the sustain level while the key is down, 0 goes on fading at RR", "EG-TYP"],
  KSR: ["key scale rate: higher notes run the envelope faster"],
  ML: ["multiple: the operator's frequency as a multiple of the note's", "MULTI"],
  KSL: ["key scale level: higher notes quieter (0 none, 3 most)"],
  AR: ["attack rate: 0 never starts, 15 at once"],
  DR: ["decay rate: from full down to the sustain level"],
  SL: ["sustain level: 3 dB below full per step"],
  RR: ["release rate: after key off (and while held with EG 0)"],
  WS: ["half-wave: the lower half of the sine is silenced", "DM", "DC"],
  TL: ["total level of the modulator: 0.75 dB less per step; 0 modulates the carrier most"],
  FB: ["feedback of the modulator into itself: 0 none, 7 most"],
};

function element(tag, properties = {}, children = []) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

// Builds the panel in `root`; onChange(setting, source) after every change,
// where setting = { voice, instrument, toneSet, volume } and source names
// the control changed (null for a whole setting loaded).
export function voicePanel(root, ym, onChange) {
  const setting = { voice: new Uint8Array(8), instrument: 0, toneSet: 0, volume: 0 };
  const controls = new Map();  // "mod AR" -> input

  const table = element("table", { className: "fields" });
  const help = (name) => FIELD_HELP[name] ?? [""];
  table.append(element("tr", {}, [element("th"), ...ym.voiceFields.map(({ name, max }) => {
    const [text, mod, car = mod] = help(name);
    const datasheet = mod === undefined ? [] : [" ", element("small", {}, [mod === car ? mod : `${mod}/${car}`])];
    return element("th", { title: `${name}: ${text} (0-${max})` }, [name, ...datasheet]);
  })]));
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
      const [text, mod, car = mod] = help(label);
      const datasheet = mod === undefined ? "" : `; datasheet: ${side === 0 ? mod : car}`;
      input.title = `${name} (0-${high}): ${text}${datasheet}`;
      input.setAttribute("aria-description", input.title);
      input.dataset.field = field;
      input.dataset.side = side;
      input.addEventListener("input", () => fromControls(input));
      // A value out of range stays marked while typed, and goes when left.
      input.addEventListener("change", showControls);
      controls.set(name, input);
      const cell = element("td", {}, [input]);
      if (label === "ML") cell.append(element("span", { className: "multiple" }));
      row.append(cell);
    }
    table.append(row);
  }

  const bytes = element("input", { className: "bytes", spellcheck: false, title: "registers 00-07 in hex" });
  bytes.setAttribute("aria-label", "registers 00-07");
  bytes.addEventListener("input", () => {
    const voice = ym.parseVoice(bytes.value);
    bytes.classList.toggle("bad", voice === null);
    if (voice !== null) setVoice(voice, "registers", { keepText: true });
  });

  const instrument = element("select", {}, ym.instrumentNames.map((name, n) =>
    element("option", { value: n }, [n === 0 ? name : `${n} ${name}`])));
  instrument.setAttribute("aria-label", "instrument");
  const namesNote = "The names are the YM2413's (tone set 0); tone sets 1 and 2 hold other voices under the same numbers.";
  instrument.title = namesNote;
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
        onChange(setting, key);
      }
    });
  }

  root.append(
    element("div", { className: "choice" }, [
      element("label", {}, ["registers 00-07 ", bytes]),
      element("label", {}, ["play ", instrument]),
      element("label", {}, [toneSet]),
      element("small", { className: "names-note" }, [namesNote]),
      element("label", {}, ["volume ", volume]),
    ]),
    element("div", { className: "fields-scroll" }, [table]),
  );

  // ML's multiple beside its register value: ML 0 is x1/2, ML 14 x15.
  function showMultiple(input, value) {
    const shown = input.parentElement.querySelector(".multiple");
    if (shown === null) return;
    const twice = ym.multipleTimesTwo(value);
    shown.textContent = `x${twice % 2 === 0 ? twice / 2 : `${twice}/2`}`;
  }

  function showControls() {
    for (const input of controls.values()) {
      const value = ym.voiceField(setting.voice, Number(input.dataset.field), Number(input.dataset.side));
      if (input.type === "checkbox") input.checked = value === 1;
      else input.value = value;
      showMultiple(input, value);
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
    showMultiple(changed, value);
    onChange(setting, changed.getAttribute("aria-label"));
  }

  function setVoice(voice, source, { keepText = false } = {}) {
    setting.voice = Uint8Array.from(voice);
    if (!keepText) bytes.value = ym.voiceForms(setting.voice).hex;
    showControls();
    onChange(setting, source);
  }

  // A whole setting at once (a clicked step, a step of undo): voice, and
  // what else it gives; `source` as onChange's.
  function load(next, source = null) {
    for (const [key, control] of [["instrument", instrument], ["toneSet", toneSet], ["volume", volume]]) {
      if (next[key] !== undefined) {
        setting[key] = next[key];
        control.value = next[key];
      }
    }
    setVoice(next.voice, source);
  }

  return { setting, load };
}
