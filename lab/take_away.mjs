// Taking the voice away: its copy forms to the clipboard, and the phrase as
// WAV and VGM files rendered on chip_create(3579545, 49716) through the
// module, as the console program writes them.
import { PHRASE_SAMPLE_RATE } from "./phrase.mjs";
import { phraseVgm } from "./vgm.mjs";
import { phraseWav } from "./wav.mjs";
import { voiceCArray, voiceDbLines, voiceHex } from "./voice_formats.mjs";

export const COPY_FORMS = { hex: voiceHex, "C array": voiceCArray, "db lines": voiceDbLines };

export function copyText(text) {
  return navigator.clipboard?.writeText(text).catch(() => {}) ?? Promise.resolve();
}

export function phraseFiles(ym, phrase) {
  const chip = new ym.Chip(3579545, PHRASE_SAMPLE_RATE);
  try {
    const wav = phraseWav(phrase, {
      write: (address, data) => chip.writeRegister(address, data),
      render: (out) => chip.renderMono(out),
    });
    return { wav, vgm: phraseVgm(phrase) };
  } finally {
    chip.destroy();
  }
}

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = Object.assign(document.createElement("a"), { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
