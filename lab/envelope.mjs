// The envelope pictures: each operator's level over time as the module's
// chip runs it for the voice and the note last played (its key scaling
// with it), keyed on for KEY_SECONDS and then let go, the key-off marked.
const KEY_SECONDS = 1;
const SHOWN_SECONDS = 2;
const SILENT = 127;

export function envelopes(canvases, ym) {
  let shown = [];
  let due = null;  // the voice and note to draw at the next frame

  // Drawn once a frame at most, so that typing and playing never wait on it.
  function later(voice, note) {
    if (due === null) requestAnimationFrame(() => {
      draw(due.voice, due.note);
      due = null;
    });
    due = { voice: Array.from(voice), note };
  }

  function draw(voice, note) {
    const keyOff = KEY_SECONDS * ym.tickRate;
    const end = SHOWN_SECONDS * ym.tickRate;
    shown = canvases.map((canvas, side) => {
      const levels = ym.envelope(voice, side, note, keyOff, end, canvas.width);
      const g = canvas.getContext("2d");
      const { width, height } = canvas;
      g.clearRect(0, 0, width, height);
      g.fillStyle = side === 0 ? "#fc4" : "#3df";
      levels.forEach((level, x) => {
        const bar = ((SILENT - level) / SILENT) * (height - 12);
        g.fillRect(x, height - bar, 1, bar);
      });
      const offAt = Math.round((width * KEY_SECONDS) / SHOWN_SECONDS);
      g.fillStyle = "#f44";
      g.fillRect(offAt, 0, 1, height);
      g.fillStyle = "#999";
      g.font = "10px ui-monospace, monospace";
      g.fillText(`${side === 0 ? "mod" : "car"} envelope`, 4, 10);
      g.fillText("key off", offAt + 4, 10);
      return { levels, keyOffPoint: offAt };
    });
  }

  return { draw, later, shown: () => shown };
}
