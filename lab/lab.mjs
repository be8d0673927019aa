// The voice lab: the chip playing in the page, the voice panel, the
// keyboard, the live pictures and the take-away, wired together. The page
// inlines the lab module as a classic script (global VantorLab: the chip
// and the formats the console writes) and the processor's code as
// #lab-worklet. window.lab is what the lab shows and
// does, readable from outside (the atlas and the tests use it).
import { chipNode, renderProgram } from "./chip_node.mjs";
import { keyboard } from "./keyboard.mjs";
import { player } from "./player.mjs";
import { scope } from "./scope.mjs";
import { COPY_FORMS, copyText, download } from "./take_away.mjs";
import { voicePanel } from "./voice_panel.mjs";

// The voice of step 0 of today's sweep (and of any sweep by default) to start with.
const FIRST_VOICE = [0x20, 0x21, 0x00, 0x00, 0xf0, 0xf0, 0x00, 0x0f];

const ym = globalThis.VantorLab.loadSync();
const workletCode = document.getElementById("lab-worklet").textContent;
const status = document.getElementById("lab-status");

let audio = null;  // { context, node, pictures } once the chip plays
let pending = [];  // writes made before then
let played = { voice: [...FIRST_VOICE], toneSet: 0 };

function write(address, data) {
  if (audio === null) pending.push([address, data]);
  else audio.node.write(address, data);
}

// The context starts on the first press or change (browsers let sound start
// only after a gesture); the chip starts with the writes made until then.
let starting = null;
function start() {
  starting ??= (async () => {
    const context = new AudioContext({ latencyHint: "interactive" });
    const node = await chipNode(context, workletCode);
    node.port.postMessage(pending.map(([address, data]) => [0, address, data]));
    pending = [];
    // The chip's samples are quiet; played as loud as the files make them.
    const gain = new GainNode(context, { gain: ym.outputGain });
    const analyser = new AnalyserNode(context, { fftSize: 8192 });
    node.connect(gain).connect(analyser).connect(context.destination);
    const pictures = scope(analyser, document.getElementById("lab-wave"), document.getElementById("lab-spectrum"));
    audio = { context, node, pictures };
    await context.resume();
    status.textContent = `Playing at ${context.sampleRate} Hz; latency ${(1000 * context.baseLatency).toFixed(1)} ms` +
      ` + output ${(1000 * (context.outputLatency || 0)).toFixed(1)} ms.`;
  })().catch((error) => {
    status.textContent = `No sound: ${error.message}`;
  });
  return starting;
}

const panel = voicePanel(document.getElementById("lab-panel"), ym, (setting) => {
  if (setting.toneSet !== played.toneSet) {
    played.toneSet = setting.toneSet;
    start().then(() => {
      audio?.node.loadToneSet(setting.toneSet);
      // Loading a tone set loads its user voice too; the panel's stays.
      setting.voice.forEach((data, address) => audio?.node.write(address, data));
    });
  }
  notes.update(played.voice);
  played.voice = Array.from(setting.voice);
});
const notes = player(ym, write, panel.setting);
FIRST_VOICE.forEach((data, address) => write(address, data));
panel.load({ voice: FIRST_VOICE });

keyboard(document.getElementById("lab-keys"), document.getElementById("lab-octave"), ym.noteName,
  (midi) => {
    start();
    const note = ym.noteFromMidi(midi);
    if (note !== null) notes.press(midi, note);
  },
  (midi) => notes.release(midi));

const copies = document.getElementById("lab-copy");
for (const [name, form] of Object.entries(COPY_FORMS)) {
  const button = Object.assign(document.createElement("button"), { textContent: `copy ${name}` });
  button.addEventListener("click", () => copyText(ym.voiceForms(panel.setting.voice)[form]));
  copies.append(button);
}
for (const [kind, type, file] of [["wav", "audio/wav", ym.phraseWav], ["vgm", "audio/x-vgm", ym.phraseVgm]]) {
  document.getElementById(`lab-${kind}`).addEventListener("click", () => {
    const phrase = notes.phrase();
    const name = `ym2413_voice_${ym.voiceForms(phrase.voice).hex.replaceAll(" ", "")}.${kind}`;
    try {
      download(file(phrase), name, type);
    } catch (error) {
      status.textContent = `No ${kind.toUpperCase()}: ${error.message}`;
    }
  });
}

// A clicked step's note, played while its button is held.
const stepNote = document.getElementById("lab-step-note");
let loadedNote = null;
stepNote.addEventListener("pointerdown", () => {
  start();
  notes.press("step", loadedNote);
});
for (const type of ["pointerup", "pointerleave", "pointercancel"]) {
  stepNote.addEventListener(type, () => notes.release("step"));
}

// A whole setting at once (a clicked step): its voice, and for a described
// sweep its note { fnum, block }, instrument and volume.
function load(setting) {
  panel.load(setting);
  loadedNote = setting.note ?? null;
  stepNote.hidden = loadedNote === null;
  if (loadedNote !== null) stepNote.textContent = `play the step's note (${loadedNote.fnum}@${loadedNote.block})`;
}

window.lab = {
  setting: panel.setting,
  load,
  held: notes.held,
  phrase: notes.phrase,
  audio: () => audio,
  level: () => (audio === null ? 0 : audio.pictures.level()),
  renderProgram: (program, frames, rate) => renderProgram(workletCode, program, frames, rate),
};
