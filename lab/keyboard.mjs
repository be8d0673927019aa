// The keyboard: keys on the screen for mouse and touch, and the computer's
// keys laid out as trackers do: the lower row (Z S X D C V ...) from C of
// the current octave, the upper row (Q 2 W 3 E ...) an octave above, and
// "-" and "=" to move the octave. press(midi) on key down, release(midi)
// on key up; noteName(midi) names a key.

const LOWER_ROW = ["KeyZ", "KeyS", "KeyX", "KeyD", "KeyC", "KeyV", "KeyG", "KeyB", "KeyH", "KeyN", "KeyJ",
  "KeyM", "Comma", "KeyL", "Period", "Semicolon", "Slash"];
const UPPER_ROW = ["KeyQ", "Digit2", "KeyW", "Digit3", "KeyE", "KeyR", "Digit5", "KeyT", "Digit6", "KeyY",
  "Digit7", "KeyU", "KeyI", "Digit9", "KeyO", "Digit0", "KeyP"];
const OCTAVE_DOWN = "Minus";
const OCTAVE_UP = "Equal";
const LOWEST_OCTAVE = 0;
const HIGHEST_OCTAVE = 7;
const SHOWN_KEYS = 29;  // C to E two octaves up, as far as the upper row reaches
const BLACK = new Set([1, 3, 6, 8, 10]);

// The semitone above C of the current octave a computer key plays, or null.
export function keyOffset(code) {
  const lower = LOWER_ROW.indexOf(code);
  if (lower >= 0) return lower;
  const upper = UPPER_ROW.indexOf(code);
  return upper >= 0 ? 12 + upper : null;
}

// Whether keys typed go into the element (a field to type in) rather than
// to the keyboard: a drop-down or a box leaves the note keys to it.
export function isTextField(element) {
  if (element instanceof HTMLTextAreaElement || element?.isContentEditable) return true;
  return element instanceof HTMLInputElement && !["checkbox", "radio", "button", "range"].includes(element.type);
}

// keys: { noteName(midi), playable(midi), press(midi, volume), release(midi) }.
// Keys the chip cannot play are shown but disabled. Returns { hold(id,
// midi, volume), release(id), letGo(midi) }: a key held and let go from
// elsewhere, and a key no longer held (its channel went to another note).
export function keyboard(root, octaveBox, keys) {
  let octave = 4;
  const held = new Map();  // computer key or pointer id -> midi
  root.tabIndex = 0;

  function base() {
    return 12 * (octave + 1);
  }

  function keyLabel(offset) {
    const code = offset < 12 ? LOWER_ROW[offset] : UPPER_ROW[offset - 12];
    return code ? code.replace(/^Key|^Digit/, "").replace("Comma", ",").replace("Period", ".")
      .replace("Semicolon", ";").replace("Slash", "/") : "";
  }

  const octaveText = document.createElement("span");
  const octaveButtons = [["-", "octave down", -1], ["+", "octave up", 1]].map(([text, label, by]) => {
    const button = Object.assign(document.createElement("button"), { textContent: text, title: `${label} (${text === "-" ? "-" : "="})` });
    button.setAttribute("aria-label", label);
    button.addEventListener("click", () => moveOctave(by));
    return button;
  });
  octaveBox.append(octaveButtons[0], " ", octaveText, " ", octaveButtons[1]);

  function moveOctave(by) {
    octave = Math.min(HIGHEST_OCTAVE, Math.max(LOWEST_OCTAVE, octave + by));
    draw();
  }

  function draw() {
    root.replaceChildren();
    for (let offset = 0; offset < SHOWN_KEYS; ++offset) {
      const midi = base() + offset;
      const key = document.createElement("div");
      key.className = BLACK.has(midi % 12) ? "key black" : "key white";
      key.dataset.midi = midi;
      key.title = keys.noteName(midi);
      key.textContent = keyLabel(offset);
      if (!keys.playable(midi)) {
        key.classList.add("off");
        key.setAttribute("aria-disabled", "true");
        key.title += " (above the chip's range)";
      }
      if ([...held.values()].includes(midi)) key.classList.add("down");
      root.append(key);
    }
    octaveText.textContent = `octave ${octave}`;
    octaveButtons[0].disabled = octave === LOWEST_OCTAVE;
    octaveButtons[1].disabled = octave === HIGHEST_OCTAVE;
  }

  function light(midi, on) {
    root.querySelector(`[data-midi="${midi}"]`)?.classList.toggle("down", on);
  }

  function down(id, midi, volume = null) {
    if (held.has(id) || !keys.playable(midi)) return;
    held.set(id, midi);
    light(midi, true);
    keys.press(midi, volume);
  }

  function up(id) {
    if (!held.has(id)) return;
    const midi = held.get(id);
    held.delete(id);
    if (![...held.values()].includes(midi)) light(midi, false);
    keys.release(midi);
  }

  root.addEventListener("pointerdown", (event) => {
    const midi = Number(event.target.dataset.midi);
    if (!Number.isInteger(midi)) return;
    event.preventDefault();
    // A touch captures its pointer; let go, so sliding it plays the keys it meets.
    event.target.releasePointerCapture(event.pointerId);
    down(`pointer${event.pointerId}`, midi);
  });
  // A held pointer that slides onto another key plays that one instead.
  root.addEventListener("pointerover", (event) => {
    const id = `pointer${event.pointerId}`;
    const midi = Number(event.target.dataset.midi);
    if (!held.has(id) || !Number.isInteger(midi) || held.get(id) === midi) return;
    up(id);
    down(id, midi);
  });
  for (const type of ["pointerup", "pointercancel"]) {
    window.addEventListener(type, (event) => up(`pointer${event.pointerId}`));
  }
  root.addEventListener("pointerleave", (event) => up(`pointer${event.pointerId}`));

  window.addEventListener("keydown", (event) => {
    if (isTextField(event.target)) {
      // Enter or Escape ends typing: the keys play again.
      if (event.key === "Enter" || event.key === "Escape") root.focus();
      return;
    }
    if (event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.code === OCTAVE_DOWN || event.code === OCTAVE_UP) {
      event.preventDefault();
      moveOctave(event.code === OCTAVE_UP ? 1 : -1);
      return;
    }
    const offset = keyOffset(event.code);
    if (offset === null) return;
    // A drop-down or a box with focus would take the letter as its own.
    event.preventDefault();
    down(event.code, base() + offset);
  });
  window.addEventListener("keyup", (event) => up(event.code));
  window.addEventListener("blur", () => [...held.keys()].forEach(up));

  draw();
  return {
    // A key held from elsewhere (a MIDI note) as `id`, at a volume or the panel's.
    hold: down,
    release: up,
    letGo(midi) {
      for (const [id, heldMidi] of held) if (heldMidi === midi) held.delete(id);
      light(midi, false);
    },
  };
}
