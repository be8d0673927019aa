// The user voice's eight register bytes in the forms it is copied in, as
// the console program's `voice` prints them.

function hex(byte) {
  return byte.toString(16).toUpperCase().padStart(2, '0');
}

// "20 21 00 08 F0 F0 00 0F"
export function voiceHex(voice) {
  return Array.from(voice, hex).join(' ');
}

export function voiceCArray(voice) {
  return `const unsigned char voice[8] = {${Array.from(voice, (b) => '0x' + hex(b)).join(', ')}};\n`;
}

// Two assembler lines of four bytes.
export function voiceDbLines(voice) {
  const line = (bytes) => `\tdb ${Array.from(bytes, (b) => '$' + hex(b)).join(',')}\n`;
  return line(voice.slice(0, 4)) + line(voice.slice(4, 8));
}
