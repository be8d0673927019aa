// The voice bank and the files voices come in and go out in: a list of
// named voices (add, rename, duplicate, delete, reorder, load into the
// panel), saved and opened as the console's JSON bank; .fui exported;
// .fui, .dmp, banks and VGM files (.vgz inflated here) opened by button or
// dropped on the page. The bank's rules and the files' forms are the
// module's; load(voice, name) hands a voice to the panel, sound(file) a WAV
// dropped on the page to Match.
import { download } from "./take_away.mjs";

// The most a VGM file may hold once inflated, as the console's rip allows.
const VGM_MAX_BYTES = 64 << 20;

function element(tag, properties = {}, children = []) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

// The file's bytes, inflated when gzip-compressed; refused past VGM_MAX_BYTES.
async function inflated(file) {
  const head = new Uint8Array(await file.slice(0, 2).arrayBuffer());
  const stream = head[0] === 0x1f && head[1] === 0x8b ? file.stream().pipeThrough(new DecompressionStream("gzip")) : file.stream();
  const parts = [];
  let size = 0;
  for (const reader = stream.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > VGM_MAX_BYTES) {
      reader.cancel();
      throw new Error(`more than ${VGM_MAX_BYTES >> 20} MiB inflated`);
    }
    parts.push(value);
  }
  const whole = new Uint8Array(size);
  parts.reduce((at, part) => (whole.set(part, at), at + part.length), 0);
  return whole;
}

export function voiceBank(root, ym, { setting, load, say, sound }) {
  const list = element("select", { size: 6 });
  list.setAttribute("aria-label", "voice bank");
  const name = element("input", { value: "voice", spellcheck: false });
  name.setAttribute("aria-label", "voice name");
  const fileInput = element("input", { type: "file", accept: ".json,.fui,.dmp,.vgm,.vgz", hidden: true });
  fileInput.setAttribute("aria-label", "open a file");
  const buttons = {};
  const actions = [
    ["add", "the panel's voice into the bank under the name", () => ym.bank.add(name.value, setting.voice)],
    ["rename", "the chosen voice gets the name", () => ym.bank.rename(chosen(), name.value)],
    ["duplicate", "a copy of the chosen voice after it", () => ym.bank.duplicate(chosen()), 1],
    ["delete", "the chosen voice out of the bank", () => ym.bank.remove(chosen())],
    ["up", "the chosen voice one place up", () => ym.bank.move(chosen(), chosen() - 1), -1],
    ["down", "the chosen voice one place down", () => ym.bank.move(chosen(), chosen() + 1), 1],
    ["play", "the chosen voice into the panel", () => {
      const { name: voiceName, voice } = ym.bank.voices()[chosen()];
      load(voice, voiceName);
    }],
  ];
  for (const [label, title, act, by = 0] of actions) {
    buttons[label] = element("button", { textContent: label, title });
    buttons[label].addEventListener("click", () => {
      const at = chosen();
      try {
        act();
        show(label === "add" ? ym.bank.voices().length - 1 : Math.max(0, at + by));
      } catch (error) {
        say(`Not done: ${error.message}`);
      }
    });
  }
  const save = element("button", { textContent: "save bank", title: "the bank as a JSON file" });
  save.addEventListener("click", () => {
    const voices = ym.bank.voices().map(({ name: n, voice, comment }) => ({
      name: n, voice: ym.voiceForms(voice).hex, ...(comment === "" ? {} : { comment }),
    }));
    download(new TextEncoder().encode(`${JSON.stringify({ voices }, null, 2)}\n`), "ym2413_voices.json", "application/json");
  });
  const exportFui = element("button", { textContent: "export .fui", title: "the panel's voice (or built-in instrument) for Furnace" });
  exportFui.addEventListener("click", () => {
    const file = ym.fui(name.value, setting.toneSet, setting.instrument, setting.voice);
    download(file, `${name.value.replace(/[^\w -]/g, "_") || "voice"}.fui`, "application/octet-stream");
  });
  const open = element("button", { textContent: "open file", title: ".json bank, .fui, .dmp, .vgm or .vgz; or drop one on the page" });
  open.addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) openFile(fileInput.files[0]);
    fileInput.value = "";
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  // A WAV dropped on the page is a sound to match.
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file === undefined) return;
    if (/\.wav$/i.test(file.name)) sound(file);
    else openFile(file);
  });
  list.addEventListener("change", () => {
    const voice = ym.bank.voices()[chosen()];
    if (voice !== undefined) name.value = voice.name;
  });

  root.append(element("label", {}, ["bank ", list]), element("div", { className: "bank-tools" }, [
    element("label", {}, ["name ", name]), ...Object.values(buttons), save, exportFui, open, fileInput]));

  function chosen() {
    return list.selectedIndex;
  }

  function show(select) {
    const voices = ym.bank.voices();
    list.replaceChildren(...voices.map(({ name: n, voice, comment }) =>
      element("option", { textContent: `${n}  ${ym.voiceForms(voice).hex}`, title: comment })));
    list.selectedIndex = Math.min(select, voices.length - 1);
  }

  // A bank file in place of the bank, whole or not at all.
  function openBank(text) {
    const before = ym.bank.voices();
    try {
      const voices = JSON.parse(text)?.voices;
      if (!Array.isArray(voices)) throw new Error('no "voices" list');
      ym.bank.clear();
      for (const entry of voices) {
        const voice = typeof entry?.voice === "string" ? ym.parseVoice(entry.voice) : null;
        if (voice === null) throw new Error(`${JSON.stringify(entry?.name)}: no eight voice bytes`);
        ym.bank.add(String(entry.name), voice, typeof entry.comment === "string" ? entry.comment : "");
      }
    } catch (error) {
      ym.bank.clear();
      for (const { name: n, voice, comment } of before) ym.bank.add(n, voice, comment);
      throw error;
    }
  }

  async function openFile(file) {
    const kind = file.name.toLowerCase().split(".").pop();
    try {
      if (kind === "json") {
        const text = await file.text();
        try {
          openBank(text);
        } finally {
          show(0);
        }
      } else if (kind === "fui" || kind === "dmp") {
        const read = ym.readInstrument(new Uint8Array(await file.arrayBuffer()), kind);
        const shown = read.name || file.name.replace(/\.[^.]*$/, "");
        load(read.voice, shown);
        name.value = shown;
      } else {
        ym.bank.rip(await inflated(file), file.name);
        show(0);
      }
      say(`Opened ${file.name}.`);
    } catch (error) {
      say(`${file.name}: ${error.message}`);
    }
  }

  show(0);
}
