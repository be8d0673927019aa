// The voice lab: the chip playing in the page, the voice panel, the
// keyboard, the live pictures and the take-away, wired together. The page
// inlines the lab module as a classic script (global VantorLab: the chip
// and the formats the console writes) and the processor's code as
// #lab-worklet. window.lab is what the lab shows and
// does, readable from outside (the atlas and the tests use it).
import { voiceBank } from "./bank.mjs";
import { chipNode, renderProgram } from "./chip_node.mjs";
import { envelopes } from "./envelope.mjs";
import { history } from "./history.mjs";
import { isTextField, keyboard } from "./keyboard.mjs";
import { matchPanel } from "./match.mjs";
import { midiInput } from "./midi.mjs";
import { player } from "./player.mjs";
import { rhythmPads } from "./rhythm_pads.mjs";
import { scope } from "./scope.mjs";
import { COPY_FORMS, copyText, download } from "./take_away.mjs";
import { voicePanel } from "./voice_panel.mjs";

// An electric piano to start with: a struck attack fading while held.
const FIRST_VOICE = [0x01, 0x01, 0x14, 0x05, 0xf3, 0xf2, 0x23, 0xf5];

const ym = globalThis.VantorLab.loadSync();
const workletCode = document.getElementById("lab-worklet").textContent;
const status = document.getElementById("lab-status");

let audio = null;  // { context, node, pictures } once the chip plays
let pending = [];  // writes made before then
let played = { voice: [...FIRST_VOICE], toneSet: 0 };
// The source of a change made by undo or redo, which the history does not keep.
const UNDONE = "undone";
let edits = null;  // the history, once the first voice is in
let pictures = null;  // the envelope pictures, once drawn
let lastNote = null;  // the note the envelope pictures are drawn for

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
    audio = { context, node, pictures, analyser };
    await context.resume();
    status.textContent = `Playing at ${context.sampleRate} Hz; latency ${(1000 * context.baseLatency).toFixed(1)} ms` +
      ` + output ${(1000 * (context.outputLatency || 0)).toFixed(1)} ms.`;
  })().catch((error) => {
    status.textContent = `No sound: ${error.message}`;
  });
  return starting;
}

const panel = voicePanel(document.getElementById("lab-panel"), ym, (setting, source) => {
  if (source !== UNDONE) edits?.changed(setting, source);
  showEditState();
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
  pictures?.later(setting.voice, lastNote);
});
const notes = player(ym, write, panel.setting);
FIRST_VOICE.forEach((data, address) => write(address, data));
panel.load({ voice: FIRST_VOICE }, UNDONE);
edits = history(panel.setting);
lastNote = ym.noteFromMidi(60);
pictures = envelopes([document.getElementById("lab-env-mod"), document.getElementById("lab-env-car")], ym);
pictures.draw(panel.setting.voice, lastNote);

const keys = keyboard(document.getElementById("lab-keys"), document.getElementById("lab-octave"), {
  noteName: ym.noteName,
  playable: (midi) => ym.noteFromMidi(midi) !== null,
  press(midi, volume) {
    start();
    const note = ym.noteFromMidi(midi);
    const stolen = notes.press(midi, note, volume);
    if (note.fnum !== lastNote.fnum || note.block !== lastNote.block) {
      lastNote = note;
      pictures.later(panel.setting.voice, note);
    }
    if (stolen !== null) keys.letGo(stolen);
  },
  release: (midi) => notes.release(midi),
});

midiInput(document.getElementById("lab-midi"), { hold: keys.hold, letGo: keys.release });

voiceBank(document.getElementById("lab-bank"), ym, {
  setting: panel.setting,
  load: (voice) => panel.load({ voice, instrument: 0 }),
  say: (text) => { status.textContent = text; },
  sound: (file) => matching.open(file),
});

// Rhythm mode: channels 6-8 play the pads' drums, 0-5 the keys.
rhythmPads(document.getElementById("lab-rhythm"), ym.rhythmNames, {
  setMode(on) {
    start();
    const writes = on ? ym.rhythmOnWrites() : [ym.rhythmKeysWrite(false, 0)];
    for (const key of notes.setMode(writes, on ? ym.rhythmMelodyChannels : null)) keys.letGo(key);
  },
  keys: (held) => notes.write(...ym.rhythmKeysWrite(true, held)),
});

// Undo and redo, by button and by Ctrl+Z / Ctrl+Y (Ctrl+Shift+Z) outside
// the fields, whose own typing the browser undoes.
function undoOrRedo(redo) {
  const setting = redo ? edits.redo() : edits.undo();
  if (setting !== null) panel.load(setting, UNDONE);
}
const undoButton = document.getElementById("lab-undo");
const redoButton = document.getElementById("lab-redo");
undoButton.addEventListener("click", () => undoOrRedo(false));
redoButton.addEventListener("click", () => undoOrRedo(true));
window.addEventListener("keydown", (event) => {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || isTextField(event.target)) return;
  const redo = event.code === "KeyY" || (event.code === "KeyZ" && event.shiftKey);
  if (event.code !== "KeyZ" && !redo) return;
  event.preventDefault();
  undoOrRedo(redo);
});

// A voice held as A, swapped with the panel's on each flip.
let heldA = null;
const aText = document.getElementById("lab-a");
const flipButton = document.getElementById("lab-flip");
function showA() {
  aText.textContent = heldA === null ? "A: none held" : `A: ${ym.voiceForms(heldA).hex}`;
  flipButton.disabled = heldA === null;
}
document.getElementById("lab-hold-a").addEventListener("click", () => {
  heldA = Array.from(panel.setting.voice);
  showA();
});
flipButton.addEventListener("click", () => {
  const other = heldA;
  heldA = Array.from(panel.setting.voice);
  panel.load({ voice: other });
  showA();
});

// The selected built-in instrument's bytes, played from then on as the user voice.
const toUserButton = document.getElementById("lab-to-user");
toUserButton.addEventListener("click", () => {
  const { toneSet, instrument } = panel.setting;
  if (instrument === 0) return;
  panel.load({ voice: ym.builtinVoice(toneSet, instrument), instrument: 0 });
});

function showEditState() {
  if (edits === null) return;
  undoButton.disabled = !edits.canUndo();
  redoButton.disabled = !edits.canRedo();
  toUserButton.disabled = panel.setting.instrument === 0;
}

const copies = document.getElementById("lab-copy");
for (const [name, form] of Object.entries(COPY_FORMS)) {
  const button = Object.assign(document.createElement("button"), { textContent: `copy ${name}` });
  button.addEventListener("click", () => {
    copyText(ym.voiceForms(panel.setting.voice)[form])
      .then(() => { status.textContent = `copied the ${name}`; })
      .catch((error) => { status.textContent = `Not copied: ${error.message}`; });
  });
  copies.append(button);
}
showEditState();
// Record and stop: the take is what was played in between, and what the
// downloads hold; before the first take, the voice's default phrase.
let take = null;
const toneNote = document.getElementById("lab-tone-note");
const rateChoice = document.getElementById("lab-rate");
rateChoice.append(...ym.wavRates.map((rate, n) => Object.assign(document.createElement("option"),
  { value: rate, textContent: `${rate} Hz${n === 0 ? " (the chip's own)" : ""}` })));
const recordButton = document.getElementById("lab-record");
const takeText = document.getElementById("lab-take");
recordButton.addEventListener("click", () => {
  if (!notes.recording()) {
    notes.record();
    recordButton.textContent = "stop";
    recordButton.setAttribute("aria-pressed", "true");
    takeText.textContent = "recording: play, then stop";
    return;
  }
  recordButton.textContent = "record";
  recordButton.setAttribute("aria-pressed", "false");
  try {
    const recorded = notes.stop();
    if (recorded === null) {
      takeText.textContent = `nothing was played; ${take === null ? "no take yet" : "the take before stays"}`;
      return;
    }
    take = recorded;
    takeText.textContent = `take: ${(take.endTick / ym.tickRate).toFixed(2)} s`;
    toneNote.textContent = take.toneSet === 0 ? "" : `Played on tone set ${take.toneSet}: the WAV sounds it; a VGM cannot`
      + " select it, so a player sounds the YM2413's set (the file's notes say so).";
  } catch (error) {
    takeText.textContent = `No take: ${error.message}`;
  }
});
const files = [["wav", "audio/wav", (phrase) => ym.phraseWav(phrase, Number(rateChoice.value))],
  ["vgm", "audio/x-vgm", ym.phraseVgm]];
for (const [kind, type, file] of files) {
  document.getElementById(`lab-${kind}`).addEventListener("click", () => {
    const phrase = take ?? ym.phraseDefault(panel.setting.voice);
    const name = `ym2413_voice_${ym.voiceForms(phrase.voice).hex.replaceAll(" ", "")}.${kind}`;
    try {
      download(file(phrase), name, type);
    } catch (error) {
      status.textContent = `No ${kind.toUpperCase()}: ${error.message}`;
    }
  });
}

// Folded, the lab keeps only its button: the picture above gets the window.
const labSection = document.getElementById("lab");
const foldButton = document.getElementById("lab-fold");
foldButton.addEventListener("click", () => {
  const folded = labSection.classList.toggle("folded");
  foldButton.setAttribute("aria-expanded", String(!folded));
  foldButton.textContent = folded ? "open the voice lab" : "fold the lab";
});

// A loaded note (a clicked step, a chosen candidate), played while its button is held.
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
  if (loadedNote !== null) stepNote.textContent = `play the loaded note (${loadedNote.fnum}@${loadedNote.block})`;
}

// Samples on the files' scale at the chip's rate, each part from `at` seconds
// on, after a moment to schedule them all.
const SCHEDULE_SECONDS = 0.05;
function playSamples(parts) {
  start().then(() => {
    if (audio === null) return;
    const { context, analyser } = audio;
    const begin = context.currentTime + SCHEDULE_SECONDS;
    for (const { samples, at } of parts) {
      const buffer = context.createBuffer(1, samples.length, ym.sampleRate);
      buffer.getChannelData(0).set(Float32Array.from(samples, (s) => s / 32768));
      const source = new AudioBufferSourceNode(context, { buffer });
      source.connect(analyser);
      source.start(begin + at);
    }
  });
}
const matching = matchPanel(document.getElementById("lab-match"), ym, { load, play: playSamples });

window.lab = {
  setting: panel.setting,
  heldA: () => heldA,
  envelopes: () => pictures.shown(),
  load,
  held: notes.held,
  take: () => take,
  audio: () => audio,
  level: () => (audio === null ? 0 : audio.pictures.level()),
  renderProgram: (program, frames, rate) => renderProgram(workletCode, program, frames, rate),
  match: matching,
};
