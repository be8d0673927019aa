// "Match a sound" in the voice lab page (LAB_DIR/ym2413_lab.html) in
// Debian's headless Chromium: a note the console program (VANTOR_PROGRAM)
// made is searched in Web Workers and gives the console's `match` list for
// the same budget in renders; a chosen candidate loads into the panel and
// plays; a WAV at another rate is decoded by the browser; what cannot be
// matched is refused with a message.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openPage } from "./chromium.mjs";
import { panelBytes } from "./lab_panel.mjs";
import { wav } from "../lab/wav_file.mjs";

const labFile = join(process.env.LAB_DIR, "ym2413_lab.html");
const program = process.env.VANTOR_PROGRAM;
const scratch = mkdtempSync(join(tmpdir(), "vantor-lab-match-"));
const RATE = 49716;
// An electric piano's A4 as `voice --notes` plays it, its first third of a
// second: the budget reaches the exact match, which ends the search.
const VOICE = ["01", "01", "14", "05", "F3", "F2", "23", "F5"];
const LENGTH = 16000;
const RENDERS = 200000;

after(() => rmSync(scratch, { recursive: true, force: true }));

function run(args) {
  execFileSync(program, args, { cwd: scratch, stdio: "ignore" });
}

async function setBudget(page, amount, unit) {
  await page.selectOption('[aria-label="match budget unit"]', unit);
  await page.fill('[aria-label="match budget"]', String(amount));
}

// Opens the file as the Match button's picker does; the status once the search is over.
async function matchFile(page, file) {
  await page.setInputFiles("#lab-match input[type=file]", file);
  await page.waitForFunction(() => !window.lab.match.running(), null, { timeout: 120000 });
  return page.textContent("#lab-match-status");
}

describe("matching in the page", () => {
  let page, problems, close;
  before(async () => {
    ({ page, problems, close } = await openPage(labFile));
    await page.waitForFunction(() => window.lab !== undefined);
    run(["voice", ...VOICE, "--notes", "A4", "--wav", "whole.wav"]);
    const whole = readFileSync(join(scratch, "whole.wav"));
    writeFileSync(join(scratch, "note.wav"), wav(Array.from({ length: LENGTH }, (_, i) => whole.readInt16LE(44 + 2 * i))));
  });
  after(async () => close?.());

  test("a note the console made gives the console's list, searched in a worker per core", async () => {
    assert.equal(await page.evaluate(() => window.lab.match.workers()), 0, "no worker before a sound is opened");
    run(["match", "note.wav", "--renders", String(RENDERS), "--top", "5", "-o", "note_match.json"]);
    const expected = JSON.parse(readFileSync(join(scratch, "note_match.json"), "utf8"));
    await setBudget(page, RENDERS, "renders");
    const status = await matchFile(page, join(scratch, "note.wav"));
    assert.match(status, new RegExp(`^note.wav: ${expected.renders} renders in`));
    const found = await page.evaluate(() => window.lab.match.results().slice(0, 5).map((r) => ({
      voice: window.VantorLab.loadSync().voiceForms(r.voice).hex, instrument: r.instrument, volume: r.volume,
      fnum: r.note.fnum, block: r.note.block, distance: r.distance })));
    assert.deepEqual(found, expected.candidates);
    assert.equal(await page.evaluate(() => window.lab.match.workers()),
      await page.evaluate(() => navigator.hardwareConcurrency));
    const shown = await page.$$eval("#lab-match tr td:last-child", (cells) => cells.map((c) => c.textContent));
    assert.deepEqual(shown.slice(0, 5), expected.candidates.map((c, i) => c.distance.toFixed(6) + (i === 0 ? " exact" : "")));
    assert.deepEqual(problems, []);
  });

  test("a clicked candidate loads into the panel and plays; A/B plays too", async () => {
    const results = await page.evaluate(() => window.lab.match.results());
    const pick = results.findIndex((r) => r.instrument === 0);
    const r = results[pick];
    // The panel elsewhere first, so that each field must change.
    await page.fill("#lab-panel input.bytes", "E3 71 8A 5D F4 B2 63 A7");
    await page.selectOption('#lab-panel [aria-label="instrument"]', "3");
    await page.fill('#lab-panel [aria-label="volume"]', "9");
    await page.click(`#lab-match tr:nth-child(${pick + 2})`);
    const hex = r.voice.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
    assert.equal(await panelBytes(page), hex);
    assert.equal(await page.inputValue('#lab-panel [aria-label="volume"]'), String(r.volume));
    assert.equal(await page.inputValue('#lab-panel [aria-label="instrument"]'), "0");
    assert.match(await page.textContent("#lab-step-note"), new RegExp(`\\(${r.note.fnum}@${r.note.block}\\)`));
    await page.waitForFunction(() => window.lab.level() > 0.001, null, { timeout: 5000 });
    await page.waitForFunction(() => window.lab.level() === 0, null, { timeout: 10000 });
    await page.click("#lab-match button:text-is('A/B')");
    await page.waitForFunction(() => window.lab.level() > 0.001, null, { timeout: 5000 });
    assert.deepEqual(problems, []);
  });

  test("a time budget runs until stopped, keeping the best so far; a sound opened meanwhile waits", async () => {
    await setBudget(page, 600, "seconds");
    await page.setInputFiles("#lab-match input[type=file]", join(scratch, "note.wav"));
    await page.waitForFunction(() => /best so far/.test(document.getElementById("lab-match-status").textContent));
    await page.evaluate(() => window.lab.match.open(new File(["RIFF"], "other.wav")));
    assert.match(await page.textContent("#lab-match-status"), /A search is running: stop it before other.wav/);
    await page.click("#lab-match button:text-is('stop')");
    await page.waitForFunction(() => !window.lab.match.running());
    assert.match(await page.textContent("#lab-match-status"), /^note.wav: \d+ renders in \d+\.\d s/);
    assert.ok((await page.evaluate(() => window.lab.match.results())).length > 0);
  });

  test("a WAV at 44,100 Hz is decoded by the browser and searched", async () => {
    run(["voice", ...VOICE, "--notes", "A4", "--rate", "44100", "--wav", "note44.wav"]);
    await setBudget(page, 3000, "renders");
    assert.match(await matchFile(page, join(scratch, "note44.wav")), /^note44.wav: \d+ renders in .* pitch 44\d\.\d Hz/);
  });

  test("what cannot be matched gets a message, and the page goes on", async () => {
    const quarter = RATE / 4;
    const tone = Array.from({ length: quarter }, (_, i) => Math.round(8000 * Math.sin(2 * Math.PI * 440 * i / RATE)));
    const cases = [
      ["text.wav", Buffer.from("not a sound file at all"), /text.wav is not a sound file this browser reads/],
      ["silence.wav", wav(new Array(quarter).fill(0)), /silence.wav holds no sound/],
      ["click.wav", wav([0, 3000, -3000, 0]), /click.wav has no pitch/],
      ["long.wav", wav(new Array(11 * RATE).fill(0)), /long.wav is too long: a target lasts at most 10 s/],
      ["long44.wav", wav(new Array(11 * 44100).fill(0), { rate: 44100 }), /long44.wav is too long/],
    ];
    for (const [amount, unit] of [[0, "renders"], [1e13, "renders"], [0.05, "seconds"], ["", "seconds"]]) {
      await setBudget(page, amount, unit);
      assert.match(await matchFile(page, join(scratch, "note.wav")), /^The budget is /, `${amount} ${unit}`);
    }
    await setBudget(page, 1, "seconds");
    for (const [name, bytes, message] of cases) {
      writeFileSync(join(scratch, name), bytes);
      assert.match(await matchFile(page, join(scratch, name)), message, name);
    }
    assert.equal(await page.$$eval("#lab-match tr", (rows) => rows.length), 1, "no candidates of the sound before");
    assert.ok(await page.isDisabled("#lab-match button:text-is('A/B')"));
    // Dropped on the Match row, any name; elsewhere on the page, a .wav; the bank sees neither.
    const before = await page.textContent("#lab-status");
    for (const [where, name] of [["#lab-match", "dropped.mp3"], ["#lab-keys", "dropped.WAV"]]) {
      await page.evaluate(([selector, file]) => {
        const files = new DataTransfer();
        files.items.add(new File(["no sound"], file));
        document.querySelector(selector).dispatchEvent(new DragEvent("drop", { dataTransfer: files, bubbles: true }));
      }, [where, name]);
      await page.waitForFunction((file) => document.getElementById("lab-match-status").textContent
        .startsWith(`${file} is not a sound`), name);
    }
    assert.equal(await page.textContent("#lab-status"), before);
    writeFileSync(join(scratch, "tone.wav"), wav(tone));
    assert.match(await matchFile(page, join(scratch, "tone.wav")), /^tone.wav: \d+ renders in/);
    assert.deepEqual(problems, []);
  });
});
