// The lab inside the atlas of a described sweep of note, instrument and
// volume, in headless Chromium. SWEEP_DIR holds notes.wav and its atlas
// notes_atlas.html; VANTOR_PROGRAM's `step J --sweep` answers for every step.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { openPage, pointAt } from "./chromium.mjs";
import { consoleFields, panelBytes, panelControls } from "./lab_panel.mjs";

const sweepDir = process.env.SWEEP_DIR;
const program = process.env.VANTOR_PROGRAM;
const STEPS = 8;

let page;
let problems;
let close;

// What `step` says of step j: the voice bytes and registers 10, 20 and 30.
function lookup(j) {
  const text = execFileSync(program, ["step", String(j), "--sweep", join(sweepDir, "notes.wav")], { encoding: "utf8" });
  const [fnumLow, blockHigh, instrumentVolume] = text.match(/^registers 10 20 30: (.*) \(/m)[1].split(" ")
    .map((b) => parseInt(b, 16));
  return {
    voice: text.match(/^registers 00-07: (.*)$/m)[1],
    note: `${((blockHigh & 1) << 8) | fnumLow}@${(blockHigh >> 1) & 7}`,
    instrument: String(instrumentVolume >> 4),
    volume: String(instrumentVolume & 15),
  };
}

before(async () => {
  ({ page, problems, close } = await openPage(join(sweepDir, "notes_atlas.html")));
  await page.waitForFunction(() => window.atlas && window.atlas.readyAt !== null && window.lab);
});

after(async () => {
  await close?.();
});

test("clicking a cell loads its whole setting into the lab: voice, note, instrument and volume", async () => {
  assert.equal(await page.evaluate(() => window.atlas.cellCount), STEPS);
  for (let j = 0; j < STEPS; ++j) {
    const point = await pointAt(page, j);
    await page.mouse.click(point.x, point.y);
    const step = lookup(j);
    assert.equal(await panelBytes(page), step.voice);
    assert.deepEqual(await panelControls(page), consoleFields(program, step.voice));
    assert.equal(await page.inputValue('select[aria-label="instrument"]'), step.instrument, `step ${j}`);
    assert.equal(await page.inputValue('input[aria-label="volume"]'), step.volume, `step ${j}`);
    assert.match(await page.textContent("#lab-step-note"), new RegExp(`\\(${step.note}\\)`));
  }
});

test("the step's note plays on the lab's chip while held", async () => {
  const button = await page.locator("#lab-step-note").boundingBox();
  await page.mouse.move(button.x + button.width / 2, button.y + button.height / 2);
  await page.mouse.down();
  await page.waitForFunction(() => window.lab.level() > 0.01);
  assert.equal(await page.evaluate(() => window.lab.held()), 1);
  await page.mouse.up();
  assert.equal(await page.evaluate(() => window.lab.held()), 0);
});

test("a click's setting goes through undo: the panel's edits come back", async () => {
  await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 F0 06 06");
  const point = await pointAt(page, 3);
  await page.mouse.click(point.x, point.y);
  assert.equal(await panelBytes(page), lookup(3).voice);
  await page.click("#lab-undo");
  assert.equal(await panelBytes(page), "21 21 00 08 F0 F0 06 06");
  await page.click("#lab-redo");
  assert.equal(await panelBytes(page), lookup(3).voice);
});

test("nothing went wrong on the page", () => {
  assert.deepEqual(problems, []);
});
