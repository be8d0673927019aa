// The atlas page: the picture answers the pointer, and a clicked cell plays
// its slice of the sweep file and loads its setting into the voice lab
// (window.lab, from the lab's script inlined before this one).
const data = JSON.parse(document.getElementById("atlas-data").textContent);
const registers = Uint8Array.from(atob(data.registers), (c) => c.charCodeAt(0));
const picture = document.getElementById("picture");
const hoverText = document.getElementById("hover");
const selectedBox = document.getElementById("selected");
const statusText = document.getElementById("status");
const hoverMark = document.getElementById("hover-mark");
const selectedMark = document.getElementById("selected-mark");
const FADE_SECONDS = 0.01;

// Up to four fields, the fastest first: columns of cells, their rows, and
// the rows and columns of panels. Panel p holds the steps whose third and
// fourth fields' indices make i2 + n2 * i3 = p.
const counts = data.fields.map((field) => field.values.length);
const perPanel = counts[0] * counts[1];

// What the page shows and does, readable from outside (tests use it).
const atlas = {
  cellCount: data.panels.length * perPanel,
  hovered: null,      // the step under the pointer
  selected: null,     // the step clicked last
  slice: null,        // {step, start, length} in frames of the decoded audio
  playing: false,
  readyAt: null,      // performance.now() when the picture answers the pointer
  audio: null,        // the decoded sweep
  audioReadyAt: null,
  audioError: null,
  cellRect,
};
window.atlas = atlas;

// A step's writes, as the sweep makes them: the user voice (registers
// 00-07), then registers 10, 20 and 30 of channel 0 (note, key and block,
// instrument and volume).
function writes(step) {
  return registers.subarray(step * data.writesPerStep, (step + 1) * data.writesPerStep);
}
function voice(step) {
  return writes(step).subarray(0, 8);
}
// The whole setting of a step, as the lab loads it.
function setting(step) {
  const [fnumLow, blockHigh, instrumentVolume] = writes(step).subarray(8);
  return {
    voice: voice(step),
    note: { fnum: ((blockHigh & 1) << 8) | fnumLow, block: (blockHigh >> 1) & 7 },
    instrument: instrumentVolume >> 4,
    volume: instrumentVolume & 15,
  };
}
// The index into each field's values at a step.
function indices(step) {
  let rest = step;
  return counts.map((count) => {
    const index = rest % count;
    rest = Math.floor(rest / count);
    return index;
  });
}
function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
}

// The step whose cell holds a point of the picture, or null.
function stepAt(x, y) {
  const cell = data.cell;
  for (const [number, panel] of data.panels.entries()) {
    const dx = x - panel.x;
    const dy = y - panel.y;
    const column = Math.floor(dx / cell.pitchX);
    const row = Math.floor(dy / cell.height);
    if (dx >= 0 && dy >= 0 && column < counts[0] && row < counts[1] && dx - column * cell.pitchX < cell.width) {
      return number * perPanel + row * counts[0] + column;
    }
  }
  return null;
}

// A step's cell in picture pixels.
function cellBox(step) {
  const [column, row] = indices(step);
  const panel = data.panels[Math.floor(step / perPanel)];
  return {
    x: panel.x + column * data.cell.pitchX,
    y: panel.y + row * data.cell.height,
    width: data.cell.width,
    height: data.cell.height,
  };
}

// A step's cell where the window shows it now (client coordinates).
function cellRect(step) {
  const box = picture.getBoundingClientRect();
  const scale = box.width / data.width;
  const cell = cellBox(step);
  return {
    x: box.left + cell.x * scale,
    y: box.top + cell.y * scale,
    width: cell.width * scale,
    height: cell.height * scale,
  };
}

function place(mark, step) {
  if (step === null) {
    mark.style.display = "none";
    return;
  }
  const scale = picture.getBoundingClientRect().width / data.width;
  const cell = cellBox(step);
  mark.style.display = "block";
  mark.style.left = `${cell.x * scale}px`;
  mark.style.top = `${cell.y * scale}px`;
  mark.style.width = `${cell.width * scale}px`;
  mark.style.height = `${cell.height * scale}px`;
}

function describe(step) {
  const at = indices(step);
  const settings = data.fields
    .filter((field) => field.name !== "")
    .map((field, f) => `${field.name} ${field.values[at[f]]}`);
  const seconds = (step * data.samplesPerStep) / data.sweepRate;
  return `step ${step}: ${settings.join(" ")}, at ${seconds.toFixed(3)} s`;
}

function pointAt(event) {
  const box = picture.getBoundingClientRect();
  const scale = data.width / box.width;
  return stepAt((event.clientX - box.left) * scale, (event.clientY - box.top) * scale);
}

function hover(step) {
  if (step === atlas.hovered) return;
  atlas.hovered = step;
  hoverText.textContent = step === null ? "Point at a cell to see its step." : describe(step);
  place(hoverMark, step);
}
picture.addEventListener("mousemove", (event) => hover(pointAt(event)));
picture.addEventListener("mouseleave", () => {
  atlas.hovered = null;
  place(hoverMark, null);
});
picture.addEventListener("click", (event) => {
  const step = pointAt(event);
  if (step !== null) select(step);
});
function placeMarks() {
  place(hoverMark, atlas.hovered);
  place(selectedMark, atlas.selected);
}
window.addEventListener("resize", placeMarks);

// Zoom: the picture fitted to the window, or its cells CELL_ZOOMS pixels
// tall, so that a pointer can tell one row from the next.
const CELL_ZOOMS = [4, 8];
const zoomBox = document.getElementById("zoom");
const stage = document.getElementById("stage");
function zoomTo(cellHeight) {
  picture.classList.toggle("zoomed", cellHeight !== null);
  picture.style.width = cellHeight === null ? "" : `${(data.width * cellHeight) / data.cell.height}px`;
  for (const button of zoomBox.querySelectorAll("button")) {
    button.setAttribute("aria-pressed", String(button.dataset.cell === String(cellHeight)));
  }
  placeMarks();
}
for (const cellHeight of [null, ...CELL_ZOOMS]) {
  const button = document.createElement("button");
  button.textContent = cellHeight === null ? "fit" : `cells ${cellHeight} px`;
  button.dataset.cell = String(cellHeight);
  button.addEventListener("click", () => zoomTo(cellHeight));
  zoomBox.append(button, " ");
}
zoomTo(null);
atlas.zoomTo = zoomTo;

// The cells by keyboard: arrows move along a row and between rows, Page Up
// and Page Down between panels, Enter plays the cell.
stage.addEventListener("keydown", (event) => {
  const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -counts[0], ArrowDown: counts[0],
    PageUp: -perPanel, PageDown: perPanel };
  if (event.key === "Enter" && atlas.hovered !== null) {
    event.preventDefault();
    select(atlas.hovered);
    return;
  }
  if (!(event.key in moves)) return;
  event.preventDefault();
  const from = atlas.hovered ?? atlas.selected ?? 0;
  hover(Math.min(atlas.cellCount - 1, Math.max(0, from + moves[event.key])));
  hoverMark.scrollIntoView({ block: "nearest", inline: "nearest" });
});

function select(step) {
  atlas.selected = step;
  place(selectedMark, step);
  selectedBox.replaceChildren();
  const bytes = document.createElement("input");
  bytes.readOnly = true;
  bytes.value = hex(voice(step));
  bytes.title = "User-voice registers 00-07";
  const copy = document.createElement("button");
  copy.textContent = "copy";
  copy.addEventListener("click", () => {
    bytes.select();
    if (navigator.clipboard) navigator.clipboard.writeText(bytes.value).catch(() => document.execCommand("copy"));
    else document.execCommand("copy");
  });
  selectedBox.append(`step ${step}, registers 00-07: `, bytes, " ", copy, " (its slice from the file plays)");
  window.lab.load(setting(step));
  play(step);
}

// Playback: the step's slice of the decoded sweep, looped for about a second.
let context = null;
let source = null;
function play(step) {
  const length = (data.samplesPerStep * data.audioRate) / data.sweepRate;
  atlas.slice = { step, start: step * length, length };
  if (atlas.audio === null) return;  // plays once the audio is decoded
  try {
    if (context === null) context = new AudioContext({ sampleRate: data.audioRate });
    context.resume().catch((error) => { statusText.textContent = `No sound: ${error.message}`; });
    if (source !== null) source.stop();
    const rate = atlas.audio.sampleRate;
    const now = context.currentTime;
    const gain = context.createGain();
    gain.gain.setValueAtTime(0, now);
    gain.gain.linearRampToValueAtTime(1, now + FADE_SECONDS);
    gain.gain.setValueAtTime(1, now + data.holdSeconds - FADE_SECONDS);
    gain.gain.linearRampToValueAtTime(0, now + data.holdSeconds);
    source = context.createBufferSource();
    source.buffer = atlas.audio;
    source.loop = true;
    source.loopStart = atlas.slice.start / rate;
    source.loopEnd = (atlas.slice.start + atlas.slice.length) / rate;
    source.connect(gain).connect(context.destination);
    const playing = source;
    playing.onended = () => { if (source === playing) atlas.playing = false; };
    playing.start(now, source.loopStart);
    playing.stop(now + data.holdSeconds);
    atlas.playing = true;
  } catch (error) {
    statusText.textContent = `No sound: ${error.message}`;
  }
}

picture.decode().then(() => {
  atlas.readyAt = performance.now();
});

const audioText = document.getElementById("atlas-audio").textContent.trim();
fetch(`data:audio/ogg;base64,${audioText}`)
  .then((response) => response.arrayBuffer())
  .then((ogg) => new OfflineAudioContext(1, 1, data.audioRate).decodeAudioData(ogg))
  .then((audio) => {
    atlas.audio = audio;
    atlas.audioReadyAt = performance.now();
    statusText.textContent = `Audio ready: ${audio.duration.toFixed(1)} s at ${audio.sampleRate} Hz.`;
    if (atlas.slice !== null) play(atlas.slice.step);
  })
  .catch((error) => {
    atlas.audioError = String(error);
    statusText.textContent = `The audio could not be decoded: ${error}`;
  });
