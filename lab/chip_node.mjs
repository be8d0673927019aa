// The chip as an AudioWorkletNode. The lab module's source (VantorLab.source,
// from the classic script the page inlines) goes in with the processor's
// code as a data: URL, which a page opened from disk can add.

const addedTo = new WeakMap();

function addProcessor(context, workletCode) {
  if (!addedTo.has(context)) {
    const code = `const VantorLab = ${globalThis.VantorLab.source};\n${workletCode}`;
    addedTo.set(context, context.audioWorklet.addModule(
      `data:text/javascript;charset=utf-8,${encodeURIComponent(code)}`));
  }
  return addedTo.get(context);
}

// A node playing the chip; `program`: [frame, address, data] writes made
// before those frames. node.write(address, data) writes at once,
// node.loadToneSet(toneSet) loads a built-in tone set.
export async function chipNode(context, workletCode, program = []) {
  await addProcessor(context, workletCode);
  const node = new AudioWorkletNode(context, "ym2413-lab", {
    numberOfInputs: 0,
    outputChannelCount: [1],
    processorOptions: { program },
  });
  node.write = (address, data) => node.port.postMessage([[0, address, data]]);
  node.loadToneSet = (toneSet) => node.port.postMessage({ toneSet });
  return node;
}

// The samples (as 16-bit values) of the chip playing `program` for `frames`
// frames in an OfflineAudioContext at `rate`.
export async function renderProgram(workletCode, program, frames, rate) {
  const context = new OfflineAudioContext(1, frames, rate);
  const node = await chipNode(context, workletCode, program);
  node.connect(context.destination);
  const audio = await context.startRendering();
  return Array.from(audio.getChannelData(0), (x) => Math.round(x * 32768));
}
