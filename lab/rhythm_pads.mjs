// The rhythm pads: rhythm mode on or off, and a pad for each drum, held by
// pointer or by its computer key (keys no note uses). The drums' names and
// the writes that play them are the module's; setMode(on) and
// keys(held) hand them to the player.
import { isTextField } from "./keyboard.mjs";

const PAD_KEYS = { BD: "KeyA", SD: "KeyF", TOM: "KeyK", HH: "Digit1", CYM: "Digit4" };

export function rhythmPads(root, names, { setMode, keys }) {
  let on = false;
  let held = 0;
  const holders = new Map();  // computer key or pointer id -> drum bit

  const mode = Object.assign(document.createElement("input"), { type: "checkbox" });
  mode.setAttribute("aria-label", "rhythm mode");
  const pads = names.map((name, bit) => {
    const code = PAD_KEYS[name];
    const pad = Object.assign(document.createElement("button"), {
      className: "pad", disabled: true, textContent: `${name} ${code.replace(/^Key|^Digit/, "")}`,
      title: `${name}: held while the button or the key ${code.replace(/^Key|^Digit/, "")} is`,
    });
    pad.dataset.bit = bit;
    pad.setAttribute("aria-label", name);
    return pad;
  });
  const label = Object.assign(document.createElement("label"), { title: "channels 6-8 play the drums; six melody channels stay" });
  label.append(mode, " rhythm mode");
  root.append(label, ...pads);

  function show() {
    for (const pad of pads) pad.classList.toggle("down", (held >> Number(pad.dataset.bit)) & 1);
  }
  function down(id, bit) {
    if (!on || holders.has(id)) return;
    holders.set(id, bit);
    held |= 1 << bit;
    keys(held);
    show();
  }
  function up(id) {
    if (!holders.has(id)) return;
    const bit = holders.get(id);
    holders.delete(id);
    if (![...holders.values()].includes(bit)) held &= ~(1 << bit);
    keys(held);
    show();
  }

  mode.addEventListener("change", () => {
    on = mode.checked;
    holders.clear();
    held = 0;
    for (const pad of pads) pad.disabled = !on;
    setMode(on);
    show();
  });
  for (const pad of pads) {
    pad.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      pad.releasePointerCapture(event.pointerId);
      down(`pointer${event.pointerId}`, Number(pad.dataset.bit));
    });
    for (const type of ["pointerup", "pointerleave", "pointercancel"]) {
      pad.addEventListener(type, (event) => up(`pointer${event.pointerId}`));
    }
  }
  window.addEventListener("keydown", (event) => {
    if (event.repeat || event.ctrlKey || event.metaKey || event.altKey || isTextField(event.target)) return;
    const bit = names.findIndex((name) => PAD_KEYS[name] === event.code);
    if (bit < 0 || !on) return;
    event.preventDefault();
    down(event.code, bit);
  });
  window.addEventListener("keyup", (event) => up(event.code));
}
