// The lab's voice panel as a test reads it, and what the console program
// says of the same voice or step.
import { execFileSync } from "node:child_process";

// The panel's fields: { "mod AR": 15, ... }.
export function panelControls(page) {
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll("#lab-panel td input")].map(
    (input) => [input.getAttribute("aria-label"), input.type === "checkbox" ? Number(input.checked) : Number(input.value)])));
}

export function panelBytes(page) {
  return page.inputValue("#lab-panel input.bytes");
}

// The fields of a voice ("20 21 ...") as `voice` tables them, in the same form.
export function consoleFields(program, bytes, cwd) {
  const lines = execFileSync(program, ["voice", ...bytes.split(" ")], { cwd, encoding: "utf8" }).split("\n");
  const header = lines.findIndex((line) => line.trim().startsWith("AM"));
  const names = lines[header].trim().split(/\s+/);
  const fields = {};
  for (const [row, operator] of [[header + 1, "mod"], [header + 2, "car"]]) {
    lines[row].trim().split(/\s+/).slice(1).forEach((value, i) => { fields[`${operator} ${names[i]}`] = Number(value); });
  }
  return fields;
}
