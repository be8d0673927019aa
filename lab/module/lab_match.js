// The search of `match` in the lab module (lab_match.cpp), and its run on
// workers: one instance holds the search and splits each batch of jobs among
// the workers, each an instance serving `serve` with the same target; only
// the evaluation runs there. Placed after lab.js by lab/module/build.

// The C functions of lab_match.cpp.
const MATCH_FUNCTIONS = [
  "lab_match_figures", "lab_match_wav", "lab_match_mono", "lab_match_sound", "lab_match_target", "lab_match_pitch",
  "lab_match_start", "lab_match_next", "lab_match_words", "lab_match_evaluate", "lab_match_take",
  "lab_match_results", "lab_match_render",
];

// lab_match_target's answers, by their number.
const TARGET_PROBLEMS = [null, "noSound", "noPitch", "tooLong"];
const VOICE_WORDS = 8;

function bindMatch(mod) {
  const scratch = mod._malloc(20);
  mod._lab_match_figures(scratch);
  const [jobWords, outcomeWords, resultWords, maxSamples, maxSeconds] = new Uint32Array(mod.memory.buffer, scratch, 5);

  // Calls f with a copy of the typed array in the module.
  function withCopy(array, f) {
    const address = mod._malloc(Math.max(1, array.byteLength));
    if (address === 0) throw new Error("no memory for the sound");
    try {
      new Uint8Array(mod.memory.buffer, address, array.byteLength)
        .set(new Uint8Array(array.buffer, array.byteOffset, array.byteLength));
      return f(address);
    } finally {
      mod._free(address);
    }
  }
  const words = (count, size) => new Float64Array(mod.memory.buffer, mod._lab_match_words(), count * size).slice();
  function soundOut(count) {
    if (count === -1) return { problem: "notWav" };
    if (count === -2) return { problem: "tooLong" };
    return { samples: new Float32Array(mod.memory.buffer, mod._lab_match_sound(), count).slice() };
  }
  const candidateWords = (c) => Float64Array.of(...c.voice, c.instrument, c.volume, c.note.fnum, c.note.block, c.hold);
  function resultOf(w) {
    return { voice: Array.from(w.subarray(0, VOICE_WORDS)), instrument: w[8], volume: w[9],
      note: { fnum: w[10], block: w[11] }, hold: w[12], distance: w[13], exact: w[14] === 1 };
  }

  const match = {
    /** The longest target, in samples at the chip's rate and in seconds. */
    maxSamples,
    maxSeconds,
    /**
     * A WAV file of 16-bit PCM at the chip's rate, read as the console reads
     * it: { samples } on the project's scale (+-32768 full scale), or
     * { problem: "notWav" } for any other file, { problem: "tooLong" }.
     */
    readWav: (data) => soundOut(withCopy(data, (address) => mod._lab_match_wav(address, data.length))),
    /** Channels decoded at the chip's rate (Float32Arrays, +-1 full scale) mixed and scaled as readWav's. */
    mono(channels) {
      const frames = channels[0].length;
      const interleaved = new Float32Array(frames * channels.length);
      channels.forEach((channel, c) => channel.forEach((s, i) => { interleaved[i * channels.length + c] = s; }));
      return soundOut(withCopy(interleaved, (address) => mod._lab_match_mono(address, frames, channels.length)));
    },
    /** Measures the target for this instance: null, or the problem "noSound", "noPitch" or "tooLong". */
    setTarget: (samples) => TARGET_PROBLEMS[withCopy(Float32Array.from(samples),
      (address) => mod._lab_match_target(address, samples.length))],
    /** The target's pitch in Hz. */
    pitch: () => mod._lab_match_pitch(),
    /** Starts a search of the target within `renders` evaluated jobs (0: until the caller stops). */
    start(renders) {
      if (!mod._lab_match_start(renders)) throw new RangeError("no target to search, or no budget");
    },
    /** The next batch's jobs (jobWords doubles each), or null when the search is over. */
    next() {
      const count = mod._lab_match_next();
      return count < 0 ? null : words(count, jobWords);
    },
    /** The results of the jobs against this instance's target (outcomeWords doubles each). */
    evaluate(jobs) {
      const count = jobs.length / jobWords;
      return withCopy(jobs, (address) => {
        const out = mod._malloc(Math.max(1, 8 * outcomeWords * count));
        if (out === 0) throw new Error("no memory for the results");
        try {
          if (!mod._lab_match_evaluate(address, count, out)) throw new RangeError("no target, or a job out of range");
          return new Float64Array(mod.memory.buffer, out, outcomeWords * count).slice();
        } finally {
          mod._free(out);
        }
      });
    },
    /** Hands the last batch's results, in its order, to the search; the jobs evaluated so far. */
    take: (outcomes) => withCopy(outcomes, (address) => mod._lab_match_take(address)),
    /** The best candidates so far, best first: { voice, instrument, volume, note, hold, distance, exact }. */
    results(top) {
      const count = mod._lab_match_results(top);
      const all = words(count, resultWords);
      return Array.from({ length: count }, (_, i) => resultOf(all.subarray(i * resultWords, (i + 1) * resultWords)));
    },
    /** A result's candidate as it sounds under the target: Int16Array samples at the chip's rate. */
    render: (candidate) => withCopy(candidateWords(candidate), (address) => {
      const at = mod._lab_match_render(address, scratch);
      const count = new Uint32Array(mod.memory.buffer, scratch, 1)[0];
      if (count === 0) throw new RangeError("no target, or a candidate out of range");
      return new Int16Array(mod.memory.buffer, at, count).slice();
    }),

    /**
     * Answers a worker's messages on `scope` (a Worker's global, or
     * anything with onmessage and postMessage): { target } measures the
     * target, answering { problem }; { jobs } evaluates them, answering
     * { outcomes }.
     */
    serve(scope) {
      scope.onmessage = ({ data }) => {
        if (data.target !== undefined) {
          scope.postMessage({ problem: match.setTarget(data.target) });
          return;
        }
        const outcomes = match.evaluate(data.jobs);
        scope.postMessage({ outcomes }, [outcomes.buffer]);
      };
    },

    /**
     * Gives the target to this instance and to the workers, each reached by
     * an `ask` function (message => Promise of the answer) of a `serve`:
     * null, or the problem as setTarget's.
     */
    async prepare(asks, samples) {
      const problem = match.setTarget(samples);
      if (problem !== null) return problem;
      const answers = await Promise.all(asks.map((ask) => ask({ target: samples })));
      return answers.find((answer) => answer.problem !== null)?.problem ?? null;
    },

    /**
     * Runs the search on the workers: each batch split into as many
     * consecutive slices as there are workers, their results put back in
     * the batch's order. Within `renders` jobs, or until `seconds` have
     * passed or `stopped()` says so (a batch cut short is not taken, as the
     * console does); `progress({ renders, best })` after each batch. The
     * `top` best candidates and the jobs evaluated.
     */
    async run(asks, { renders = 0, seconds = 0, top = 5, progress = () => {}, stopped = () => false } = {}) {
      match.start(renders);
      const deadline = seconds > 0 ? performance.now() + 1000 * seconds : Infinity;
      const over = () => stopped() || performance.now() >= deadline;
      let done = 0;
      for (let jobs = over() ? null : match.next(); jobs !== null; jobs = over() ? null : match.next()) {
        const count = jobs.length / jobWords;
        const share = Math.ceil(count / asks.length);
        const parts = await Promise.all(asks.map((ask, k) => {
          const slice = jobs.slice(k * share * jobWords, Math.min(count, (k + 1) * share) * jobWords);
          return slice.length === 0 ? new Float64Array(0) : ask({ jobs: slice }, [slice.buffer]).then((a) => a.outcomes);
        }));
        if (over()) break;
        const outcomes = new Float64Array(count * outcomeWords);
        let at = 0;
        for (const part of parts) {
          outcomes.set(part, at);
          at += part.length;
        }
        done = match.take(outcomes);
        progress({ renders: done, best: match.results(1)[0] ?? null });
      }
      return { renders: done, results: match.results(top) };
    },
  };
  return match;
}
