// The live pictures: the waveform and the spectrum of what the lab plays,
// drawn from an AnalyserNode on the output, once a frame.
const SPECTRUM_FLOOR_DB = -100;
const SPECTRUM_CEILING_DB = -10;
const LOWEST_HZ = 50;
// The waveform shows the latest samples, a few periods of a middle note.
const WAVE_SAMPLES = 1024;

export function scope(analyser, waveCanvas, spectrumCanvas) {
  const wave = new Float32Array(analyser.fftSize);
  const spectrum = new Float32Array(analyser.frequencyBinCount);

  function drawWave() {
    const g = waveCanvas.getContext("2d");
    const { width, height } = waveCanvas;
    g.clearRect(0, 0, width, height);
    g.strokeStyle = "#3df";
    g.beginPath();
    for (let x = 0; x < width; ++x) {
      const y = (0.5 - wave[wave.length - WAVE_SAMPLES + Math.floor((x * WAVE_SAMPLES) / width)] / 2) * height;
      if (x === 0) g.moveTo(x, y);
      else g.lineTo(x, y);
    }
    g.stroke();
  }

  // Frequencies on a log scale from LOWEST_HZ to half the rate.
  function drawSpectrum() {
    const g = spectrumCanvas.getContext("2d");
    const { width, height } = spectrumCanvas;
    const nyquist = analyser.context.sampleRate / 2;
    g.clearRect(0, 0, width, height);
    g.fillStyle = "#fc4";
    for (let x = 0; x < width; ++x) {
      const hz = LOWEST_HZ * (nyquist / LOWEST_HZ) ** (x / width);
      const db = spectrum[Math.min(spectrum.length - 1, Math.round((hz / nyquist) * spectrum.length))];
      const level = (db - SPECTRUM_FLOOR_DB) / (SPECTRUM_CEILING_DB - SPECTRUM_FLOOR_DB);
      const bar = Math.max(0, Math.min(1, level)) * height;
      g.fillRect(x, height - bar, 1, bar);
    }
  }

  function frame() {
    analyser.getFloatTimeDomainData(wave);
    analyser.getFloatFrequencyData(spectrum);
    drawWave();
    drawSpectrum();
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  // The peak of the latest waveform.
  return {
    level() {
      analyser.getFloatTimeDomainData(wave);
      return wave.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
    },
  };
}
