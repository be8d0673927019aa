// Taking the voice away: its copy forms to the clipboard, and the phrase as
// WAV and VGM files, all made by the module as the console program makes
// them.
export const COPY_FORMS = { hex: "hex", "C array": "cArray", "db lines": "dbLines" };

// Rejects when the page may not write the clipboard.
export function copyText(text) {
  if (navigator.clipboard === undefined) return Promise.reject(new Error("no clipboard on this page"));
  return navigator.clipboard.writeText(text);
}

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = Object.assign(document.createElement("a"), { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
