// The lab's AudioWorklet processor: the chip at the context's rate through
// its own rate converter. The page prepends `const VantorLab = <module>;` and
// adds the whole as a data: URL (a page opened from disk cannot add a blob:
// URL).
//
// Register writes arrive as [frame, address, data]: made just before that
// frame of the context (frame 0: before the next frame rendered). A program
// given in processorOptions is queued before the first frame, so an offline
// rendering is exact. A message { toneSet } loads a built-in tone set, in
// turn with the writes before it.
const ym = VantorLab.loadSync();
const TONE_SET = -1;  // in place of an address: load the tone set `data`

registerProcessor("ym2413-lab", class extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.chip = new ym.Chip(ym.masterClock, sampleRate);
    this.queue = [];
    this.add(options.processorOptions?.program ?? []);
    this.port.onmessage = ({ data }) => this.add(Array.isArray(data) ? data : [[0, TONE_SET, data.toneSet]]);
  }

  add(writes) {
    this.queue.push(...writes);
    this.queue.sort((a, b) => a[0] - b[0]);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let done = 0;
    while (this.queue.length > 0 && this.queue[0][0] < currentFrame + out.length) {
      const [frame, address, data] = this.queue.shift();
      const at = Math.max(done, frame - currentFrame);
      this.chip.renderMono(out.subarray(done, at));
      done = at;
      if (address === TONE_SET) {
        this.chip.loadToneSet(data);
        this.chip.refreshAll();
      } else {
        this.chip.writeRegister(address, data);
      }
    }
    this.chip.renderMono(out.subarray(done));
    return true;
  }
});
