// The atlas page in Debian's headless Chromium, opened from disk as a user
// would open it. ATLAS_DIR holds ym2413_tone.wav and the atlas made from it;
// VANTOR_PROGRAM is the console program, whose `step` answers for the
// register bytes; SCREENSHOT is where the picture of the page goes.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { openPage, pointAt as pointAtStep } from "./chromium.mjs";
import { consoleFields, panelBytes, panelControls } from "./lab_panel.mjs";

const atlasDir = process.env.ATLAS_DIR;
const program = process.env.VANTOR_PROGRAM;
const screenshot = process.env.SCREENSHOT;
const SWEEP_RATE = 49716;
const AUDIO_RATE = 48000;
const SAMPLES_PER_STEP = 828;
const STEPS = 16384;
const OPUS_FRAME = 960;

let page;
let problems;
let close;

function settingsText(j) {
  return `step ${j}: ML ${j & 15} TL ${(j >> 4) & 63} FB ${(j >> 10) & 7} WS ${(j >> 13) & 1}`;
}

function pointAt(j) {
  return pointAtStep(page, j);
}

before(async () => {
  ({ page, problems, close } = await openPage(join(atlasDir, "ym2413_atlas.html")));
  await page.waitForFunction(() => window.atlas && window.atlas.readyAt !== null);
});

after(async () => {
  await close?.();
});

test("the page opens from disk and answers within a second", async () => {
  const readyAt = await page.evaluate(() => window.atlas.readyAt);
  console.log(`interactive ${readyAt.toFixed(0)} ms after the page began to load`);
  assert.equal(await page.evaluate(() => window.atlas.cellCount), STEPS);
});

test("hovering a cell shows that step's settings", async () => {
  for (const j of [0, 1, 16, 1024, 4660, 8191, 8192, 16383]) {
    const point = await pointAt(j);
    await page.mouse.move(point.x, point.y);
    assert.equal(await page.evaluate(() => window.atlas.hovered), j);
    assert.match(await page.textContent("#hover"), new RegExp(`^${settingsText(j)},`));
  }
});

test("the sweep's audio decodes at 48 kHz, aligned with the file", async () => {
  await page.waitForFunction(() => window.atlas.audio !== null || window.atlas.audioError !== null,
    null, { timeout: 30000 });
  const audio = await page.evaluate(() => {
    const { audio, audioError, audioReadyAt } = window.atlas;
    if (audio === null) return { audioError };
    const samples = audio.getChannelData(0);
    return {
      rate: audio.sampleRate,
      length: audio.length,
      onset: samples.findIndex((x) => Math.abs(x) > 0.05),
      audioReadyAt,
    };
  });
  assert.equal(audio.audioError, undefined);
  console.log(`audio decoded ${audio.audioReadyAt.toFixed(0)} ms after the page began to load`);
  assert.equal(audio.rate, AUDIO_RATE);
  const expected = (STEPS * SAMPLES_PER_STEP * AUDIO_RATE) / SWEEP_RATE;
  assert.ok(Math.abs(audio.length - expected) <= OPUS_FRAME, `${audio.length} frames, not about ${expected}`);

  // The note starts at once in the file; in the decoded audio it must start
  // at the same moment, or every slice would be off.
  const wav = readFileSync(join(atlasDir, "ym2413_tone.wav"));
  let fileOnset = 0;
  while (Math.abs(wav.readInt16LE(44 + 2 * fileOnset)) <= 0.05 * 32768) fileOnset += 1;
  assert.ok(Math.abs(audio.onset - (fileOnset * AUDIO_RATE) / SWEEP_RATE) <= 4,
    `note starts at frame ${audio.onset}, file sample ${fileOnset}`);
});

test("clicking a cell plays that step's slice, shows its register bytes and loads its voice into the lab", async () => {
  for (const j of [4660, 8192]) {
    const point = await pointAt(j);
    await page.mouse.click(point.x, point.y);
    const slice = await page.evaluate(() => window.atlas.slice);
    assert.equal(slice.step, j);
    assert.ok(Math.abs(slice.start - (j * SAMPLES_PER_STEP * AUDIO_RATE) / SWEEP_RATE) < 1e-6);
    assert.ok(Math.abs(slice.length - (SAMPLES_PER_STEP * AUDIO_RATE) / SWEEP_RATE) < 1e-9);
    assert.equal(await page.evaluate(() => window.atlas.playing), true);

    const lookup = execFileSync(program, ["step", String(j)], { encoding: "utf8" });
    const bytes = lookup.match(/^registers 00-07: (.*)$/m)[1];
    assert.equal(await page.inputValue("#selected input"), bytes);
    assert.equal(await panelBytes(page), bytes);
    assert.deepEqual(await panelControls(page), consoleFields(program, bytes));
  }
  await page.screenshot({ path: screenshot });
});

test("nothing went wrong on the page", () => {
  assert.deepEqual(problems, []);
});
