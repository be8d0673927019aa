// Inside the emscripten module: its WebAssembly.Memory, once instantiated.
Module["onRuntimeInitialized"] = () => {
  Module["memory"] = wasmMemory;
};
