// Taking the voice away: its copy forms to the clipboard, and the phrase as
// WAV and VGM files, all made by the module as the console program makes
// them.
export const COPY_FORMS = { hex: "hex", "C array": "cArray", "db lines": "dbLines" };

export function copyText(text) {
  return navigator.clipboard?.writeText(text).catch(() => {}) ?? Promise.resolve();
}

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = Object.assign(document.createElement("a"), { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
