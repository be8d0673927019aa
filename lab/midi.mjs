// Web MIDI input, where the browser offers it: a picker of the input
// devices, and their notes played as the computer keys play them, the
// velocity setting the note's volume. hold(id, midi, volume) and
// letGo(id) are the keyboard's.
const NOTE_OFF = 0x80;
const NOTE_ON = 0x90;
const LOUDEST = 127;
const ATTENUATION_STEP_DB = 3;
const QUIETEST = 15;

// The chip's attenuation (3 dB steps) nearest a velocity's level, taking
// velocity as amplitude.
export function velocityVolume(velocity) {
  const db = -20 * Math.log10(Math.max(1, velocity) / LOUDEST);
  return Math.min(QUIETEST, Math.max(0, Math.round(db / ATTENUATION_STEP_DB)));
}

export async function midiInput(root, { hold, letGo }) {
  if (navigator.requestMIDIAccess === undefined) return;
  let access;
  try {
    access = await navigator.requestMIDIAccess();
  } catch (error) {
    root.textContent = `MIDI: ${error.message}`;
    return;
  }
  const picker = document.createElement("select");
  picker.setAttribute("aria-label", "MIDI input");
  const label = document.createElement("label");
  label.append("MIDI in ", picker);
  root.replaceChildren(label);
  let current = null;

  function listen(event) {
    const [status, note, velocity] = event.data;
    const kind = status & 0xf0;
    if (kind === NOTE_ON && velocity > 0) hold(`midi${note}`, note, velocityVolume(velocity));
    else if (kind === NOTE_OFF || kind === NOTE_ON) letGo(`midi${note}`);
  }

  function choose() {
    if (current !== null) current.onmidimessage = null;
    current = access.inputs.get(picker.value) ?? null;
    if (current !== null) current.onmidimessage = listen;
  }

  function list() {
    const chosen = picker.value;
    picker.replaceChildren(Object.assign(document.createElement("option"), { value: "", textContent: "none" }),
      ...[...access.inputs.values()].map((input) =>
        Object.assign(document.createElement("option"), { value: input.id, textContent: input.name })));
    picker.value = access.inputs.has(chosen) ? chosen : "";
    choose();
  }
  picker.addEventListener("change", choose);
  access.onstatechange = list;
  list();
}
