// The standalone voice lab in Debian's headless Chromium, opened from disk as
// a user would open it. LAB_DIR holds ym2413_lab.html as `ym2413-vantor lab`
// wrote it; VANTOR_PROGRAM is the console program, whose `voice` answers
// for the fields, the WAV and the VGM; RENDER_PROGRAM renders a register
// program on the native library (render_program.c); LAB_SCREENSHOT is where the
// picture of the lab goes.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openPage } from "./chromium.mjs";
import { consoleFields, panelBytes as bytes, panelControls as controls } from "./lab_panel.mjs";

const labFile = join(process.env.LAB_DIR, "ym2413_lab.html");
const program = process.env.VANTOR_PROGRAM;
const scratch = mkdtempSync(join(tmpdir(), "vantor-lab-page-"));
const SWEEP_RATE = 49716;
// Registers 00-07 with every field away from 0 in one operator or the other.
const BUSY_VOICE = "E3 71 8A 5D F4 B2 63 A7";

after(() => rmSync(scratch, { recursive: true, force: true }));

function consoleVoice(bytes, more = []) {
  return execFileSync(program, ["voice", ...bytes.split(" "), ...more], { cwd: scratch, encoding: "utf8" });
}

async function setControl(page, name, value) {
  const input = page.getByLabel(name, { exact: true });
  if ((await input.getAttribute("type")) === "checkbox") await input.setChecked(value === 1);
  else await input.fill(String(value));
}

// Clicks away from the fields, as a user does before playing the computer keys.
async function leaveFields(page) {
  await page.click("#lab-octave");
}

// Waits until the lab's output is sounding (or, with `silent`, silent).
async function waitForLevel(page, silent, timeout = 10000) {
  await page.waitForFunction((quiet) => (quiet ? window.lab.level() === 0 : window.lab.level() > 0.01), silent,
    { timeout });
}

async function openLab() {
  const opened = await openPage(labFile);
  await opened.page.waitForFunction(() => window.lab !== undefined);
  return opened;
}

describe("the lab as it opens", () => {
  let page, problems, close;
  before(async () => ({ page, problems, close } = await openLab()));
  after(async () => close?.());

  test("its chip renders a register program as the native library does", async () => {
    // Nine channels with vibrato on the user voice and built-in instruments,
    // writes inside render quanta, key offs and a voice rewritten mid-note.
    const writes = [];
    const voice = [0x61, 0x61, 0x1e, 0x17, 0xf0, 0x7f, 0x00, 0x17];
    voice.forEach((data, address) => writes.push([0, address, data]));
    for (let channel = 0; channel < 9; ++channel) {
      const frame = 37 + 301 * channel;
      writes.push([frame, 0x30 + channel, (channel % 3 === 0 ? 0 : channel) << 4 | channel]);
      writes.push([frame, 0x10 + channel, 0x55 + 17 * channel]);
      writes.push([frame, 0x20 + channel, 0x10 | ((channel % 7) << 1) | (channel & 1)]);
      writes.push([9000 + 613 * channel, 0x20 + channel, (channel % 7) << 1]);
    }
    writes.push([4099, 0x00, 0xe3], [4099, 0x05, 0xb2], [6001, 0x03, 0x5d]);
    writes.sort((a, b) => a[0] - b[0]);
    const frames = 3 * SWEEP_RATE;
    const programFile = join(scratch, "program.txt");
    const samplesFile = join(scratch, "samples.raw");
    writeFileSync(programFile, writes.map((w) => w.join(" ")).join("\n") + "\n");
    execFileSync(process.env.RENDER_PROGRAM, [programFile, String(SWEEP_RATE), String(frames), samplesFile]);
    const raw = readFileSync(samplesFile);
    const expected = Array.from({ length: frames }, (_, i) => raw.readInt16LE(2 * i));
    assert.ok(expected.some((sample) => Math.abs(sample) > 1000), "the program is not silence");

    const samples = await page.evaluate(([program, length, rate]) => window.lab.renderProgram(program, length, rate),
      [writes, frames, SWEEP_RATE]);
    assert.equal(samples.length, frames);
    assert.deepEqual(samples, expected);
  });

  test("with nothing played, the default phrase downloads as the console writes it", async () => {
    await page.fill("#lab-panel input.bytes", BUSY_VOICE);
    consoleVoice(BUSY_VOICE, ["--wav", "voice.wav", "--vgm", "voice.vgm"]);
    for (const kind of ["wav", "vgm"]) {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(`#lab-${kind}`)]);
      const file = join(scratch, `page.${kind}`);
      await download.saveAs(file);
      assert.match(download.suggestedFilename(), new RegExp(`\\.${kind}$`));
      assert.ok(readFileSync(file).equals(readFileSync(join(scratch, `voice.${kind}`))), `the ${kind} differs`);
    }
  });

  test("the copy buttons copy the voice as the console prints it", async () => {
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    for (const voice of [BUSY_VOICE, "20 21 00 08 F0 F0 00 0F"]) {
      await page.fill("#lab-panel input.bytes", voice.toLowerCase());
      const printed = consoleVoice(voice);
      const [, hex] = /^registers 00-07: (.*)$/m.exec(printed);
      const expected = { "copy hex": hex, "copy C array": printed.split("\nC:\n")[1].split("\nassembler:\n")[0],
        "copy db lines": printed.split("\nassembler:\n")[1] };
      for (const [button, text] of Object.entries(expected)) {
        await page.evaluate(() => navigator.clipboard.writeText(""));
        await page.getByRole("button", { name: button, exact: true }).click();
        await page.waitForFunction(() => navigator.clipboard.readText().then((t) => t !== ""));
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text, `${voice}: ${button}`);
      }
    }
  });

  test("the fields and the bytes stay in step, each way", async () => {
    for (const voice of [BUSY_VOICE, "00 00 00 00 00 00 00 00", "FF FF FF FF FF FF FF FF", "20 21 00 08 F0 F0 00 0F"]) {
      await page.fill("#lab-panel input.bytes", voice.toLowerCase());
      assert.deepEqual(await controls(page), consoleFields(program, voice, scratch), voice);
    }
    // From 20 21 00 08 F0 F0 00 0F, one field at a time.
    const edits = [
      ["car AR", 3, "20 21 00 08 F0 30 00 0F"],
      ["mod TL", 40, "20 21 28 08 F0 30 00 0F"],
      ["mod FB", 5, "20 21 28 0D F0 30 00 0F"],
      ["car AM", 1, "20 A1 28 0D F0 30 00 0F"],
      ["car KSL", 2, "20 A1 28 8D F0 30 00 0F"],
      ["mod ML", 15, "2F A1 28 8D F0 30 00 0F"],
      ["mod RR", 9, "2F A1 28 8D F0 30 09 0F"],
      ["car WS", 1, "2F A1 28 9D F0 30 09 0F"],
    ];
    for (const [name, value, expected] of edits) {
      await setControl(page, name, value);
      assert.equal(await bytes(page), expected, name);
    }
    assert.deepEqual(await page.evaluate(() => Array.from(window.lab.setting.voice)),
      edits.at(-1)[2].split(" ").map((b) => parseInt(b, 16)));
    // Out of range or not hex: the voice stays, and the field shows it again when left.
    await setControl(page, "mod TL", 64);
    await page.fill("#lab-panel input.bytes", "2F A1 28 9D F0 30 09");
    await leaveFields(page);
    assert.equal(await controls(page).then((c) => c["mod TL"]), 40);
    assert.equal(await page.evaluate(() => window.lab.setting.voice[2]), 0x28);
    assert.deepEqual(problems, []);
  });
});

describe("the lab played", () => {
  let page, problems, close;
  before(async () => ({ page, problems, close } = await openLab()));
  after(async () => close?.());

  test("a key sounds while held and decays to silence through its release", async () => {
    await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 F0 06 06");
    await leaveFields(page);
    await page.keyboard.down("KeyQ");
    await waitForLevel(page, false);
    assert.equal(await page.evaluate(() => window.lab.held()), 1);
    await page.keyboard.up("KeyQ");
    assert.equal(await page.evaluate(() => window.lab.held()), 0);
    // Still sounding just after the key is up: the release, not a cut.
    assert.ok(await page.evaluate(() => window.lab.level()) > 0.001);
    await waitForLevel(page, true, 20000);
  });

  test("a field changed on a held note sounds at once; built-in instruments and tone sets sound their own voices", async () => {
    // The carrier never attacks at AR 0: silence.
    await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 00 00 0F");
    const key = page.locator('#lab-keys [data-midi="60"]');
    const box = await key.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height - 10);
    await page.mouse.down();
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.lab.level()), 0);
    // (AR 15 acts only at key on; any lower rate goes on from where the note is.)
    await setControl(page, "car AR", 12);
    assert.equal(await bytes(page), "21 21 00 08 F0 C0 00 0F");
    await waitForLevel(page, false);
    await page.mouse.up();
    await waitForLevel(page, true);

    await setControl(page, "car AR", 0);
    await leaveFields(page);
    for (const [instrument, sounds] of [["1", true], ["0", false], ["13", true]]) {
      await page.selectOption('select[aria-label="instrument"]', instrument);
      await leaveFields(page);
      await page.keyboard.down("KeyZ");
      if (sounds) await waitForLevel(page, false);
      else {
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => window.lab.level()), 0, "the user voice at AR 0");
      }
      await page.keyboard.up("KeyZ");
      await waitForLevel(page, true);
    }
    // Another tone set, whose own user voice is silent: the panel's plays on.
    await page.selectOption('select[aria-label="instrument"]', "0");
    await setControl(page, "car AR", 12);
    await page.selectOption('select[aria-label="tone set"]', "2");
    await leaveFields(page);
    await page.keyboard.down("KeyZ");
    await waitForLevel(page, false);
    await page.keyboard.up("KeyZ");
    await waitForLevel(page, true);
  });

  test("nine notes at once, with vibrato (figures in the log)", async () => {
    await page.selectOption('select[aria-label="instrument"]', "0");
    await page.fill("#lab-panel input.bytes", "61 61 1E 17 F0 F0 00 0F");
    await leaveFields(page);
    const stats = () => page.evaluate(() => {
      const { context } = window.lab.audio();
      return { base: context.baseLatency, output: context.outputLatency, rate: context.sampleRate,
        stats: context.playbackStats ? { ...context.playbackStats.toJSON?.() ?? context.playbackStats } : null };
    });
    const keys = ["KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "KeyQ", "KeyW"];
    await page.click("#lab-record");
    await leaveFields(page);
    for (const code of keys) await page.keyboard.down(code);
    assert.equal(await page.evaluate(() => window.lab.held()), 9);
    const before = await stats();
    await page.waitForTimeout(3000);
    const during = await stats();
    for (const code of keys) await page.keyboard.up(code);
    await page.click("#lab-record");
    console.log(`context at ${during.rate} Hz: baseLatency ${during.base} s, outputLatency ${during.output} s`);
    console.log(`playbackStats over 3 s of nine notes: ${JSON.stringify(before.stats)} -> ${JSON.stringify(during.stats)}`);
    await page.screenshot({ path: process.env.LAB_SCREENSHOT });
    const phrase = await page.evaluate(() => window.lab.take());
    const channels = phrase.events.filter((e) => e.kind === "keyOn").slice(-9).map((e) => e.channel);
    assert.equal(new Set(channels).size, 9, "nine notes on nine channels");
  });

  test("the take downloads as a VGM whose writes, played natively, give the WAV", async () => {
    const files = {};
    for (const kind of ["wav", "vgm"]) {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click(`#lab-${kind}`)]);
      await download.saveAs(join(scratch, `played.${kind}`));
      files[kind] = readFileSync(join(scratch, `played.${kind}`));
    }
    const { vgm, wav } = files;
    const writes = [];
    let tick = 0;
    for (let at = 0x80; vgm[at] !== 0x66;) {
      const command = vgm[at];
      if (command === 0x51) {
        writes.push([Math.floor((tick * SWEEP_RATE) / 44100), vgm[at + 1], vgm[at + 2]]);
        at += 3;
      } else if (command === 0x61) {
        tick += vgm.readUInt16LE(at + 1);
        at += 3;
      } else {
        tick += { 0x62: 735, 0x63: 882 }[command] ?? (command & 0x0f) + 1;
        assert.ok(command === 0x62 || command === 0x63 || (command & 0xf0) === 0x70, `command ${command}`);
        at += 1;
      }
    }
    assert.equal(vgm.readUInt32LE(0x18), tick);
    const keyOns = writes.filter(([, address, data]) => address >= 0x20 && address <= 0x28 && data & 0x10);
    assert.equal(new Set(keyOns.map(([, address]) => address)).size, 9, "nine channels keyed on");

    const frames = (wav.length - 44) / 2;
    assert.equal(frames, Math.floor((tick * SWEEP_RATE) / 44100));
    const programFile = join(scratch, "played.txt");
    writeFileSync(programFile, writes.map((w) => w.join(" ")).join("\n") + "\n");
    execFileSync(process.env.RENDER_PROGRAM, [programFile, String(SWEEP_RATE), String(frames), join(scratch, "played.raw")]);
    const raw = readFileSync(join(scratch, "played.raw"));
    for (let i = 0; i < frames; ++i) {
      const expected = Math.max(-32768, Math.min(32767, 4 * raw.readInt16LE(2 * i)));
      if (wav.readInt16LE(44 + 2 * i) !== expected) assert.fail(`sample ${i}: ${wav.readInt16LE(44 + 2 * i)}, not ${expected}`);
    }
    assert.deepEqual(problems, []);
  });
});
