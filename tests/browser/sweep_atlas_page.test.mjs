// The atlas of a described two-field sweep in headless Chromium. SWEEP_DIR
// holds two.wav, its description two.json and its atlas two_atlas.html;
// VANTOR_PROGRAM's `step J --sweep` answers for every step.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { openPage, pointAt } from "./chromium.mjs";

const sweepDir = process.env.SWEEP_DIR;
const program = process.env.VANTOR_PROGRAM;
const SWEEP_RATE = 49716;
const AUDIO_RATE = 48000;
const OPUS_FRAME = 960;
const description = JSON.parse(readFileSync(join(sweepDir, "two.json"), "utf8"));

let page;
let problems;
let close;

// What `step` says of step j: its fields ("car.WS 1 mod.TL 16") and registers.
function lookup(j) {
  const text = execFileSync(program, ["step", String(j), "--sweep", join(sweepDir, "two.wav")], { encoding: "utf8" });
  const lines = text.split("\n");
  return { fields: lines[1].replace(/ {2}/g, " "), registers: text.match(/^registers 00-07: (.*)$/m)[1] };
}

before(async () => {
  ({ page, problems, close } = await openPage(join(sweepDir, "two_atlas.html")));
  await page.waitForFunction(() => window.atlas && window.atlas.readyAt !== null);
});

after(async () => {
  await close?.();
});

test("every step of the sweep has a cell", async () => {
  assert.equal(description.fields.length, 2);
  assert.equal(await page.evaluate(() => window.atlas.cellCount), description.steps);
});

test("hovering a cell shows that step's fields, as step says them", async () => {
  for (const j of [0, 1, 2, 7, description.steps - 1]) {
    const point = await pointAt(page, j);
    await page.mouse.move(point.x, point.y);
    assert.equal(await page.evaluate(() => window.atlas.hovered), j);
    assert.match(await page.textContent("#hover"), new RegExp(`^step ${j}: ${lookup(j).fields},`));
  }
});

test("clicking a cell plays its slice and shows its register bytes", async () => {
  await page.waitForFunction(() => window.atlas.audio !== null || window.atlas.audioError !== null,
    null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.atlas.audioError), null);
  const frames = await page.evaluate(() => window.atlas.audio.length);
  const samples = description.samples_per_step;
  assert.ok(Math.abs(frames - (description.steps * samples * AUDIO_RATE) / SWEEP_RATE) <= OPUS_FRAME);
  for (const j of [3, description.steps - 2]) {
    const point = await pointAt(page, j);
    await page.mouse.click(point.x, point.y);
    const slice = await page.evaluate(() => window.atlas.slice);
    assert.equal(slice.step, j);
    assert.ok(Math.abs(slice.start - (j * samples * AUDIO_RATE) / SWEEP_RATE) < 1e-6);
    assert.equal(await page.evaluate(() => window.atlas.playing), true);
    assert.equal(await page.inputValue("#selected input"), lookup(j).registers);
  }
});

test("nothing went wrong on the page", () => {
  assert.deepEqual(problems, []);
});
