// Undo and redo of the panel's setting. Each change is kept as the setting
// before it; changes made one after another to the same control (the digits
// of one value typed, a drag of a number's arrows) are one step.
const SAME_EDIT_MS = 1000;
const MOST_STEPS = 200;

const copy = (setting) => ({ ...setting, voice: Array.from(setting.voice) });

export function history(first) {
  let current = copy(first);
  const undone = [];
  const redone = [];
  let lastSource = null;
  let lastAt = -Infinity;

  return {
    // After a change from `source` (a control's name, or null for a change
    // that is a step of its own).
    changed(setting, source) {
      const now = performance.now();
      if (source === null || source !== lastSource || now - lastAt > SAME_EDIT_MS) {
        undone.push(current);
        if (undone.length > MOST_STEPS) undone.shift();
      }
      redone.length = 0;
      current = copy(setting);
      lastSource = source;
      lastAt = now;
    },
    // The setting to go back (or forward) to, or null.
    undo() {
      return move(undone, redone);
    },
    redo() {
      return move(redone, undone);
    },
    canUndo: () => undone.length > 0,
    canRedo: () => redone.length > 0,
  };

  function move(from, to) {
    if (from.length === 0) return null;
    to.push(current);
    current = from.pop();
    lastSource = null;
    return copy(current);
  }
}
