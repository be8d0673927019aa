// "Match a sound": a WAV of one note, opened or dropped, searched for the
// voice, instrument, volume and note that sound like it by the search of
// `ym2413-vantor match` in the lab module. The page's instance holds the
// search; the evaluation runs in Web Workers, one per core, started when
// the first sound is opened. A 16-bit PCM WAV at the chip's rate is read by
// the module as the console reads it, so the same budget in renders gives
// the console's list; other sounds are decoded by the browser at that rate.
const TOP = 10;
const GAP_SECONDS = 0.25;  // between the target and the candidate in A/B
const MOST_WORKERS = 16;
// Ten seconds of any sound a browser decodes fit in this (8 channels of
// 32-bit samples at 384 kHz take 123 MB); a larger file is not read.
const MOST_FILE_BYTES = 256 << 20;
// The budgets the console takes.
const BUDGETS = { seconds: [0.1, 86400], renders: [1, 1e12] };

const PROBLEMS = {
  notSound: "is not a sound file this browser reads",
  tooLong: "is too long: a target lasts at most {seconds} s",
  noSound: "holds no sound (every sample is silent)",
  noPitch: "has no pitch the search can find: a target is one note",
};

function element(tag, properties = {}, children = []) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

// One Web Worker serving the search: its ask function (one question at a
// time) and the worker.
function searchWorker() {
  const code = `const VantorLab = ${globalThis.VantorLab.source};\nVantorLab.loadSync().match.serve(self);`;
  const url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  let waiting = null;
  worker.onmessage = ({ data }) => waiting.resolve(data);
  worker.onerror = (event) => waiting.reject(new Error(event.message || "a worker failed"));
  const ask = (message, transfer = []) => new Promise((resolve, reject) => {
    waiting = { resolve, reject };
    worker.postMessage(message, transfer);
  });
  return ask;
}

// `load(setting)` puts a candidate into the panel, `play(parts)` plays
// sample arrays ({ samples, at } in seconds) at the chip's rate.
export function matchPanel(root, ym, { load, play }) {
  const match = ym.match;
  const fileInput = element("input", { type: "file", accept: ".wav,audio/*", hidden: true });
  const open = element("button", { textContent: "Match a sound",
    title: "open a WAV of one note (or drop one here): the voice, instrument, volume and note that sound like it" });
  const budget = element("input", { type: "number", min: 1, value: 20, step: "any" });
  budget.setAttribute("aria-label", "match budget");
  const unit = element("select", {}, [element("option", { value: "seconds", textContent: "seconds" }),
    element("option", { value: "renders", textContent: "renders" })]);
  unit.setAttribute("aria-label", "match budget unit");
  const stop = element("button", { textContent: "stop", disabled: true });
  const ab = element("button", { textContent: "A/B", disabled: true, title: "the target, then the chosen candidate" });
  const progress = element("progress", { max: 1, value: 0 });
  const said = element("span", { id: "lab-match-status", textContent: "Open or drop a WAV of one note." });
  said.setAttribute("role", "status");
  const list = element("table", { className: "match-list" });
  root.append(open, fileInput, element("label", {}, ["budget ", budget]), unit, stop, ab, progress, said,
    element("div", { className: "match-box" }, [list]));

  let asks = null;  // the workers' ask functions, once a sound is opened
  let target = null;  // { name, samples }
  let results = [];
  let chosen = 0;
  let running = false;
  let stopped = false;

  const say = (text) => { said.textContent = text; };
  const refuse = (name, problem) => say(`${name} ${PROBLEMS[problem].replace("{seconds}", match.maxSeconds)}.`);
  const voiceHex = (voice) => ym.voiceForms(voice).hex;

  // The file's samples on the project's scale, or the problem.
  async function samplesOf(file) {
    if (file.size > MOST_FILE_BYTES) return { problem: "tooLong" };
    const bytes = new Uint8Array(await file.arrayBuffer());
    const read = match.readWav(bytes);
    if (read.problem !== "notWav") return read;
    let decoded;
    try {
      decoded = await new OfflineAudioContext(1, 1, ym.sampleRate).decodeAudioData(bytes.buffer);
    } catch {
      return { problem: "notSound" };
    }
    if (decoded.length > match.maxSamples) return { problem: "tooLong" };
    return match.mono(Array.from({ length: decoded.numberOfChannels }, (_, c) => decoded.getChannelData(c)));
  }

  function showBest(done, best) {
    const total = unit.value === "renders" ? Number(budget.value) : null;
    progress.value = total === null ? Math.min(1, (performance.now() - started) / (1000 * Number(budget.value)))
      : Math.min(1, done / total);
    say(`searching: ${done} renders` + (best === null ? "" : `, best so far ${best.distance.toFixed(6)}: ` +
      `${best.instrument === 0 ? voiceHex(best.voice) : ym.instrumentNames[best.instrument]}`));
  }

  function showList() {
    const head = element("tr", {}, ["", "voice", "instrument", "note", "volume", "distance"].map(
      (text) => element("th", { textContent: text })));
    list.replaceChildren(head, ...results.map((r, i) => {
      const row = element("tr", { className: i === chosen ? "chosen" : "", tabIndex: 0 },
        [String(i + 1), voiceHex(r.voice), `${r.instrument} ${ym.instrumentNames[r.instrument]}`,
          `${r.note.fnum}@${r.note.block}`, String(r.volume), r.distance.toFixed(6) + (r.exact ? " exact" : "")]
          .map((text) => element("td", { textContent: text })));
      const pick = () => choose(i);
      row.addEventListener("click", pick);
      row.addEventListener("keydown", (event) => { if (event.key === "Enter") pick(); });
      return row;
    }));
    ab.disabled = results.length === 0;
  }

  function choose(i) {
    chosen = i;
    const r = results[i];
    load({ voice: r.voice, instrument: r.instrument, volume: r.volume, note: r.note });
    showList();
    play([{ samples: match.render(r), at: 0 }]);
  }

  ab.addEventListener("click", () => {
    const r = results[chosen];
    play([{ samples: target.samples, at: 0 },
      { samples: match.render(r), at: target.samples.length / ym.sampleRate + GAP_SECONDS }]);
  });

  let started = 0;
  async function search(file) {
    if (running) {
      say(`A search is running: stop it before ${file.name}.`);
      return;
    }
    running = true;
    open.disabled = true;
    try {
      const amount = unit.value === "renders" ? Math.round(Number(budget.value)) : Number(budget.value);
      const [least, most] = BUDGETS[unit.value];
      if (!(amount >= least && amount <= most)) return say(`The budget is ${least} to ${most} ${unit.value}.`);
      const read = await samplesOf(file);
      if (read.problem !== undefined) return refuse(file.name, read.problem);
      asks ??= Array.from({ length: Math.min(MOST_WORKERS, navigator.hardwareConcurrency || 1) }, searchWorker);
      say(`${file.name}: measuring it on ${asks.length} workers`);
      // The candidates of the sound before go with it.
      results = [];
      showList();
      const problem = await match.prepare(asks, read.samples);
      if (problem !== null) return refuse(file.name, problem);
      target = { name: file.name, samples: read.samples };
      stopped = false;
      stop.disabled = false;
      started = performance.now();
      const renders = unit.value === "renders" ? amount : 0;
      const found = await match.run(asks, { renders, seconds: renders === 0 ? amount : 0, top: TOP,
        progress: ({ renders: done, best }) => showBest(done, best), stopped: () => stopped });
      results = found.results;
      chosen = 0;
      progress.value = 1;
      showList();
      say(`${file.name}: ${found.renders} renders in ${((performance.now() - started) / 1000).toFixed(1)} s, ` +
        `pitch ${match.pitch().toFixed(1)} Hz; ${results.length === 0 ? "no candidate yet: give it a larger budget"
          : "click a candidate to load and play it"}.`);
    } catch (error) {
      say(`${file.name}: ${error.message}`);
    } finally {
      running = false;
      open.disabled = false;
      stop.disabled = true;
    }
  }

  stop.addEventListener("click", () => { stopped = true; });
  open.addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length > 0) search(fileInput.files[0]);
    fileInput.value = "";
  });
  // Any sound dropped here; elsewhere on the page the bank passes a WAV on.
  root.addEventListener("dragover", (event) => event.preventDefault());
  root.addEventListener("drop", (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer.files.length > 0) search(event.dataTransfer.files[0]);
  });

  return { open: search, results: () => results, running: () => running, workers: () => asks?.length ?? 0 };
}
