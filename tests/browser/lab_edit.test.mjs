// Working on a voice in the standalone lab, in Debian's headless Chromium:
// the keys while fields have focus, undo and redo, A/B, a built-in copied
// to the user voice, and the keyboard's edges. LAB_DIR holds ym2413_lab.html.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { gzipSync } from "node:zlib";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openPage } from "./chromium.mjs";
import { panelBytes as bytes } from "./lab_panel.mjs";

const labFile = join(process.env.LAB_DIR, "ym2413_lab.html");
const program = process.env.VANTOR_PROGRAM;
const scratch = mkdtempSync(join(tmpdir(), "vantor-lab-edit-"));
after(() => rmSync(scratch, { recursive: true, force: true }));
const SAMPLE_RATE = 49716;
// A take ends after a tenth of a second within 1 of silence.
const QUIET_SAMPLES = Math.floor((4410 * SAMPLE_RATE) / 44100);

let page, problems, close;
before(async () => {
  ({ page, problems, close } = await openPage(labFile));
  await page.waitForFunction(() => window.lab !== undefined);
});
after(async () => close?.());

const held = () => page.evaluate(() => window.lab.held());
const field = (name) => page.getByLabel(name, { exact: true });

// Plays KeyZ and says whether a note was held meanwhile.
async function zPlays() {
  await page.keyboard.down("KeyZ");
  const playing = await held();
  await page.keyboard.up("KeyZ");
  return playing === 1;
}

describe("the keys while editing", () => {
  test("a value typed and ended with Enter or Escape gives the keys back; a drop-down or box never takes them", async () => {
    for (const end of ["Enter", "Escape"]) {
      await field("mod TL").fill("12");
      assert.equal(await zPlays(), false, "Z typed into a field is the field's");
      await field("mod TL").press(end);
      assert.equal(await zPlays(), true, `after ${end}`);
      await page.keyboard.press("Equal");
      assert.match(await page.textContent("#lab-octave"), /octave 5/);
      await page.keyboard.press("Minus");
    }
    await page.selectOption('select[aria-label="instrument"]', "3");
    assert.equal(await zPlays(), true, "with the drop-down focused");
    assert.equal(await page.inputValue('select[aria-label="instrument"]'), "3", "Z did not pick an instrument");
    await field("car AM").focus();
    assert.equal(await zPlays(), true, "with a box focused");
    await page.selectOption('select[aria-label="instrument"]', "0");
  });
});

describe("undo, redo and A/B", () => {
  test("one typed value is one step; undo and redo by button and by Ctrl+Z / Ctrl+Y", async () => {
    await page.fill("#lab-panel input.bytes", "20 21 00 08 F0 F0 00 0F");
    await field("mod TL").press("Enter");
    await field("mod TL").pressSequentially("40");
    await field("mod TL").press("Enter");
    assert.equal(await bytes(page), "20 21 28 08 F0 F0 00 0F");
    await field("car AR").fill("3");
    await page.locator("#lab-keys").focus();
    assert.equal(await bytes(page), "20 21 28 08 F0 30 00 0F");
    await page.keyboard.press("Control+KeyZ");
    assert.equal(await bytes(page), "20 21 28 08 F0 F0 00 0F");
    await page.click("#lab-undo");
    assert.equal(await bytes(page), "20 21 00 08 F0 F0 00 0F", "the two digits of 40 undone at once");
    assert.equal(await field("mod TL").inputValue(), "0");
    await page.keyboard.press("Control+KeyY");
    assert.equal(await bytes(page), "20 21 28 08 F0 F0 00 0F");
    await page.click("#lab-redo");
    assert.equal(await bytes(page), "20 21 28 08 F0 30 00 0F");
    assert.equal(await page.isDisabled("#lab-redo"), true);
    // A change after an undo drops what could be redone.
    await page.click("#lab-undo");
    await field("mod FB").fill("5");
    assert.equal(await page.isDisabled("#lab-redo"), true);
    assert.deepEqual(await page.evaluate(() => Array.from(window.lab.setting.voice)),
      [0x20, 0x21, 0x28, 0x0d, 0xf0, 0xf0, 0x00, 0x0f]);
  });

  test("A/B swaps the held voice and the panel's, on a held note too", async () => {
    await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 F0 06 06");
    assert.equal(await page.isDisabled("#lab-flip"), true);
    await page.click("#lab-hold-a");
    await page.fill("#lab-panel input.bytes", "61 61 1E 17 F0 7F 00 17");
    await page.locator("#lab-keys").focus();
    await page.keyboard.down("KeyQ");
    await page.click("#lab-flip");
    assert.equal(await bytes(page), "21 21 00 08 F0 F0 06 06");
    assert.match(await page.textContent("#lab-a"), /61 61 1E 17 F0 7F 00 17/);
    assert.equal(await held(), 1);
    await page.click("#lab-flip");
    assert.equal(await bytes(page), "61 61 1E 17 F0 7F 00 17");
    await page.keyboard.up("KeyQ");
    await page.click("#lab-undo");
    assert.equal(await bytes(page), "21 21 00 08 F0 F0 06 06", "a flip is a step of its own");
  });

  test("copy to user voice gives the panel the built-in's bytes, which sound as the built-in on every tone set", async () => {
    assert.equal(await page.isDisabled("#lab-to-user"), true, "nothing to copy from the user voice");
    for (const [toneSet, instrument] of [[0, 1], [1, 1], [2, 1], [0, 13], [2, 7]]) {
      await page.selectOption('select[aria-label="tone set"]', String(toneSet));
      await page.selectOption('select[aria-label="instrument"]', String(instrument));
      await page.click("#lab-to-user");
      assert.equal(await page.inputValue('select[aria-label="instrument"]'), "0");
      const voice = await page.evaluate(() => Array.from(window.lab.setting.voice));
      // The built-in keyed on, then the copy as the user voice: the same samples.
      const [builtIn, copied] = await page.evaluate(([set, inst, bytes, rate]) => {
        const keyOn = [[0, 0x10, 0xac], [0, 0x20, 0x18]];
        const asBuiltIn = [[0, -1, set], [0, 0x30, inst << 4], ...keyOn];
        const asUser = [[0, -1, set], ...bytes.map((b, a) => [0, a, b]), [0, 0x30, 0], ...keyOn];
        return Promise.all([asBuiltIn, asUser].map((program) => window.lab.renderProgram(program, 8000, rate)));
      }, [toneSet, instrument, voice, SAMPLE_RATE]);
      assert.ok(builtIn.some((s) => Math.abs(s) > 100), `${toneSet}/${instrument} sounds`);
      assert.deepEqual(copied, builtIn, `tone set ${toneSet}, instrument ${instrument}`);
      await page.click("#lab-undo");
      assert.equal(await page.inputValue('select[aria-label="instrument"]'), String(instrument), "undone at once");
    }
    const sets = await Promise.all([0, 1, 2].map((set) => page.evaluate((s) => {
      return Array.from(window.VantorLab.loadSync().builtinVoice(s, 1));
    }, set)));
    assert.notDeepEqual(sets[0], sets[1], "tone sets differ under one number");
    await page.selectOption('select[aria-label="tone set"]', "0");
    await page.selectOption('select[aria-label="instrument"]', "0");
  });
});

// The download of the take's `kind` (wav or vgm), or of the button so named, as bytes.
async function downloaded(kind) {
  const button = ["wav", "vgm"].includes(kind) ? page.locator(`#lab-${kind}`) : page.getByRole("button", { name: kind, exact: true });
  const [download] = await Promise.all([page.waitForEvent("download"), button.click()]);
  return readFileSync(await download.path());
}

// A take of one key held for `ms`.
async function recordNote(code, ms) {
  await page.locator("#lab-keys").focus();
  await page.click("#lab-record");
  await page.keyboard.down(code);
  await page.waitForTimeout(ms);
  await page.keyboard.up(code);
  await page.click("#lab-record");
  return page.evaluate(() => window.lab.take());
}

function wavSamples(wav) {
  return Array.from({ length: (wav.length - 44) / 2 }, (_, i) => wav.readInt16LE(44 + 2 * i));
}

describe("record and take away", () => {
  test("the take holds what was played between record and stop, ending once its sound has died away", async () => {
    // The fault this mends: a short note, then an edit seconds later, made a WAV of mostly silence.
    await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 F0 06 06");
    await page.locator("#lab-keys").focus();
    await page.click("#lab-record");
    assert.equal(await page.getAttribute("#lab-record", "aria-pressed"), "true");
    await page.waitForTimeout(700);
    await page.keyboard.down("KeyZ");
    await page.waitForTimeout(500);
    await page.keyboard.up("KeyZ");
    await page.click("#lab-record");
    const take = await page.evaluate(() => window.lab.take());
    assert.deepEqual(take.events.map((e) => e.kind), ["keyOn", "keyOff"]);
    assert.ok(take.events[0].tick < 4410, `the take begins at its first key, not at record: ${take.events[0].tick}`);
    const before = await downloaded("wav");
    await field("mod TL").fill("30");
    await page.waitForTimeout(1200);
    const wav = await downloaded("wav");
    assert.ok(wav.equals(before), "an edit after stop leaves the take as it was");

    const samples = wavSamples(wav);
    const seconds = samples.length / SAMPLE_RATE;
    assert.ok(seconds > 0.6 && seconds < 2, `${seconds} s`);
    const quiet = (x) => Math.abs(x) <= 1;
    assert.ok(samples.slice(-QUIET_SAMPLES).every(quiet), "it ends in a tenth of a second of silence");
    assert.ok(samples.slice(-QUIET_SAMPLES - 3, -QUIET_SAMPLES).some((x) => !quiet(x)), "and no later than that");
    const vgm = await downloaded("vgm");
    assert.equal(vgm.readUInt32LE(0x18), take.endTick, "the VGM lasts as long");
  });

  test("a note held through stop is let go there; a take of nothing keeps the one before", async () => {
    await page.locator("#lab-keys").focus();
    await page.click("#lab-record");
    await page.keyboard.down("KeyX");
    await page.waitForTimeout(300);
    await page.click("#lab-record");
    await page.keyboard.up("KeyX");
    const take = await page.evaluate(() => window.lab.take());
    assert.deepEqual(take.events.map((e) => e.kind), ["keyOn", "keyOff"]);
    assert.ok(take.endTick > take.events[1].tick && take.endTick <= take.events[1].tick + 5 * 44100);
    await page.click("#lab-record");
    await page.click("#lab-record");
    assert.deepEqual(await page.evaluate(() => window.lab.take()), take);
    assert.match(await page.textContent("#lab-take"), /nothing was played/);
  });

  test("the WAV sounds the tone set the take was played on, at the rate chosen; the VGM's notes and the page say so", async () => {
    const takes = [];
    await page.selectOption('select[aria-label="instrument"]', "1");
    for (const toneSet of ["0", "2"]) {
      await page.selectOption('select[aria-label="tone set"]', toneSet);
      takes.push(await recordNote("KeyV", 300));
    }
    assert.equal(takes[1].toneSet, 2);
    assert.match(await page.textContent("#lab-tone-note"), /tone set 2: the WAV sounds it; a VGM cannot select it/);
    const wav = await downloaded("wav");
    // The same take played as a user voice of the built-in's bytes, on the YM2413's set.
    const asUser = await page.evaluate((take) => {
      const ym = window.VantorLab.loadSync();
      const events = take.events.map((e) => (e.kind === "keyOn" ? { ...e, instrument: 0 } : e));
      const same = { ...take, toneSet: 0, voice: Array.from(ym.builtinVoice(2, 1)), events };
      const otherSet = { ...take, toneSet: 0 };
      return [same, otherSet].map((phrase) => Array.from(ym.phraseWav(phrase)));
    }, takes[1]);
    assert.ok(wav.equals(Buffer.from(asUser[0])), "the WAV is instrument 1 of tone set 2");
    assert.ok(!wav.equals(Buffer.from(asUser[1])), "not of tone set 0");
    const vgm = await downloaded("vgm");
    assert.match(vgm.subarray(vgm.readUInt32LE(0x14) + 0x14).toString("utf16le"), /Made with tone set 2/);

    for (const rate of [48000, 44100]) {
      await page.selectOption("#lab-rate", String(rate));
      const atRate = await downloaded("wav");
      assert.equal(atRate.readUInt32LE(24), rate);
      assert.equal((atRate.length - 44) / 2, Math.floor((takes[1].endTick * rate) / 44100));
    }
    await page.selectOption("#lab-rate", "49716");
    await page.selectOption('select[aria-label="tone set"]', "0");
    await page.selectOption('select[aria-label="instrument"]', "0");
  });

  test("a voice that never falls silent ends 5 s after its last key-off", async () => {
    // Release rate 0: the note never fades.
    await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 F0 00 00");
    const take = await recordNote("KeyC", 200);
    assert.equal(take.endTick, take.events.at(-1).tick + 5 * 44100);
  });
});

describe("rhythm pads", () => {
  test("in rhythm mode the pads play their drums, by key and pointer, into the take; six melody channels stay", async () => {
    assert.equal(await page.isDisabled('[aria-label="BD"]'), true, "no drums in melody mode");
    await page.locator("#lab-keys").focus();
    const melody = ["KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM"];
    for (const code of melody) await page.keyboard.down(code);
    assert.equal(await held(), 7);
    await page.getByLabel("rhythm mode", { exact: true }).check();
    // The notes on channels 6-8 stop, and their keys go dark.
    const left = await held();
    assert.ok(left >= 4 && left <= 6, `${left} notes left`);
    assert.equal(await page.locator("#lab-keys .down").count(), left);
    await page.keyboard.down("KeyQ");
    assert.equal(await held(), 6, "six melody channels");
    for (const code of [...melody, "KeyQ"]) await page.keyboard.up(code);

    await page.locator("#lab-keys").focus();
    await page.click("#lab-record");
    await page.keyboard.down("KeyA");
    assert.equal(await page.locator('[aria-label="BD"].down').count(), 1);
    await page.waitForTimeout(200);
    await page.keyboard.up("KeyA");
    const hh = await page.locator('[aria-label="HH"]').boundingBox();
    await page.mouse.move(hh.x + hh.width / 2, hh.y + hh.height / 2);
    await page.mouse.down();
    await page.waitForTimeout(200);
    await page.mouse.up();
    await page.click("#lab-record");
    const take = await page.evaluate(() => window.lab.take());
    const writes = take.events.filter((e) => e.kind === "write");
    const setup = await page.evaluate(() => window.VantorLab.loadSync().rhythmOnWrites());
    assert.deepEqual(writes.slice(0, setup.length).map((e) => [e.tick, e.address, e.data]),
      setup.map(([address, data]) => [0, address, data]), "the take starts in rhythm mode");
    assert.deepEqual(writes.slice(setup.length).filter((e) => e.address === 0x0e).map((e) => e.data),
      [0x30, 0x20, 0x21, 0x20], "BD, then HH, each held and let go");
    const samples = wavSamples(await downloaded("wav"));
    assert.ok(samples.some((x) => Math.abs(x) > 1000), "the drums sound in the WAV");

    await page.getByLabel("rhythm mode", { exact: true }).uncheck();
    await page.locator("#lab-keys").focus();
    for (const code of melody) await page.keyboard.down(code);
    assert.equal(await held(), 7, "nine channels again");
    for (const code of melody) await page.keyboard.up(code);
  });
});

describe("the keyboard's edges", () => {
  test("keys above the chip's range are disabled and silent; octave buttons stop at the ends", async () => {
    await page.locator("#lab-keys").focus();
    for (let i = 0; i < 5; ++i) await page.getByLabel("octave up", { exact: true }).click({ force: true });
    assert.equal(await page.isDisabled('[aria-label="octave up"]'), true);
    const off = await page.$$eval('#lab-keys [aria-disabled="true"]', (keys) => keys.map((k) => Number(k.dataset.midi)));
    assert.ok(off.length > 0 && off.every((midi) => midi > 114), `disabled: ${off}`);
    const playable = await page.$$eval("#lab-keys .key:not(.off)", (keys) => keys.map((k) => Number(k.dataset.midi)));
    assert.equal(Math.max(...playable), 114);
    await page.click(`#lab-keys [data-midi="${off[0]}"]`);
    assert.equal(await held(), 0);
    assert.equal(await page.locator("#lab-keys .down").count(), 0);
    for (let i = 0; i < 8; ++i) await page.keyboard.press("Minus");
    assert.match(await page.textContent("#lab-octave"), /octave 0/);
    assert.equal(await page.isDisabled('[aria-label="octave down"]'), true);
    for (let i = 0; i < 4; ++i) await page.keyboard.press("Equal");
  });

  test("a tenth key takes a channel, and the key it took it from goes dark", async () => {
    const codes = ["KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "KeyQ", "KeyW", "KeyE"];
    for (const code of codes) await page.keyboard.down(code);
    assert.equal(await held(), 9);
    assert.equal(await page.locator("#lab-keys .down").count(), 9);
    assert.equal(await page.locator('#lab-keys [data-midi="60"].down').count(), 0, "Z's key, whose channel E took");
    for (const code of codes) await page.keyboard.up(code);
    assert.equal(await page.locator("#lab-keys .down").count(), 0);
    assert.equal(await held(), 0);
  });

  test("copy says what it did, or why not", async () => {
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.getByRole("button", { name: "copy hex", exact: true }).click();
    await page.waitForFunction(() => /copied the hex/.test(document.getElementById("lab-status").textContent));
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"));
    });
    await page.getByRole("button", { name: "copy C array", exact: true }).click();
    await page.waitForFunction(() => /Not copied: Write permission denied/.test(document.getElementById("lab-status").textContent));
  });

  test("the fields explain themselves; ML shows its multiple; nothing went wrong", async () => {
    for (const [value, shown] of [["0", "x1/2"], ["1", "x1"], ["14", "x15"], ["11", "x10"]]) {
      await field("car ML").fill(value);
      assert.equal(await page.locator("#lab-panel td:has(input[aria-label='car ML']) .multiple").textContent(), shown);
    }
    const titles = await page.$$eval("#lab-panel td input", (inputs) => inputs.map((i) => i.title));
    assert.ok(titles.every((t) => /: .{12,}/.test(t)), "every field has an explanation");
    assert.match(await field("mod WS").getAttribute("title"), /datasheet: DM/);
    assert.match(await field("car WS").getAttribute("title"), /datasheet: DC/);
    assert.deepEqual(problems, []);
  });
});

describe("MIDI input", () => {
  test("through a stand-in MIDI access: a device picker, notes on and off, velocity as volume", async () => {
    const opened = await openPage(labFile);
    try {
      const midiPage = opened.page;
      // One input device whose messages the test sends.
      await midiPage.addInitScript(() => {
        const input = { id: "in-1", name: "Stand-in keys", onmidimessage: null };
        window.midiStandIn = input;
        navigator.requestMIDIAccess = async () => ({ inputs: new Map([[input.id, input]]), onstatechange: null });
      });
      await midiPage.reload();
      await midiPage.waitForFunction(() => window.lab !== undefined);
      const picker = midiPage.getByLabel("MIDI input", { exact: true });
      assert.deepEqual(await picker.locator("option").allTextContents(), ["none", "Stand-in keys"]);
      const send = (bytes) => midiPage.evaluate((data) => window.midiStandIn.onmidimessage?.({ data: Uint8Array.from(data) }), bytes);
      await send([0x90, 60, 127]);
      assert.equal(await midiPage.evaluate(() => window.lab.held()), 0, "nothing listens before a device is picked");
      await picker.selectOption("in-1");
      await midiPage.click("#lab-record");
      for (const [velocity, note] of [[127, 60], [64, 64], [16, 67]]) await send([0x90, note, velocity]);
      assert.equal(await midiPage.evaluate(() => window.lab.held()), 3);
      assert.equal(await midiPage.locator('#lab-keys [data-midi="64"].down').count(), 1);
      await send([0x80, 60, 0]);
      await send([0x90, 64, 0]);
      await send([0x83, 67, 0]);
      assert.equal(await midiPage.evaluate(() => window.lab.held()), 0);
      assert.equal(await midiPage.locator("#lab-keys .down").count(), 0);
      await midiPage.click("#lab-record");
      const take = await midiPage.evaluate(() => window.lab.take());
      // Full velocity at full volume; half (-6 dB) two steps down; 16 (-18 dB) six.
      assert.deepEqual(take.events.filter((e) => e.kind === "keyOn").map((e) => e.volume), [0, 2, 6]);
      assert.deepEqual(opened.problems, []);
    } finally {
      await opened.close();
    }
  });
});

describe("the voice bank and its files", () => {
  // `voice` or `rip` of the console on a file in the scratch folder; its output.
  const consoleSays = (args) => execFileSync(program, args, { cwd: scratch, encoding: "utf8" });
  const registers = (text) => text.match(/^registers 00-07: (.*)$/m)[1];
  const listed = () => page.$$eval('select[aria-label="voice bank"] option', (options) => options.map((o) => o.textContent));
  async function openFile(name, bytes) {
    writeFileSync(join(scratch, name), bytes);
    await page.setInputFiles('input[aria-label="open a file"]', join(scratch, name));
    await page.waitForFunction((n) => document.getElementById("lab-status").textContent.includes(n), name);
  }

  test("voices added, renamed, duplicated, moved and deleted; the bank saved is the console's and opens again", async () => {
    const name = page.getByLabel("voice name", { exact: true });
    for (const [voice, voiceName] of [["21 21 00 08 F0 F0 06 06", "soft"], ["E3 71 8A 5D F4 B2 63 A7", "busy"]]) {
      await page.fill("#lab-panel input.bytes", voice);
      await name.fill(voiceName);
      await page.getByRole("button", { name: "add", exact: true }).click();
    }
    await page.getByRole("button", { name: "add", exact: true }).click();
    assert.match(await page.textContent("#lab-status"), /Not done: .*busy/, "a taken name is refused");
    await page.getByRole("button", { name: "duplicate", exact: true }).click();
    await page.getByRole("button", { name: "up", exact: true }).click();
    await name.fill("bright é");
    await page.getByRole("button", { name: "rename", exact: true }).click();
    assert.deepEqual(await listed(), ["soft  21 21 00 08 F0 F0 06 06", "bright é  E3 71 8A 5D F4 B2 63 A7",
      "busy  E3 71 8A 5D F4 B2 63 A7"], "the copy moved up and renamed");
    await page.getByRole("button", { name: "delete", exact: true }).click();
    await page.selectOption('select[aria-label="voice bank"]', { index: 1 });
    await page.getByRole("button", { name: "play", exact: true }).click();
    assert.equal(await bytes(page), "E3 71 8A 5D F4 B2 63 A7");

    const saved = await downloaded("save bank");
    writeFileSync(join(scratch, "bank.json"), saved);
    assert.equal(registers(consoleSays(["voice", "bank.json#busy"])), "E3 71 8A 5D F4 B2 63 A7");
    assert.equal(registers(consoleSays(["voice", "bank.json#soft"])), "21 21 00 08 F0 F0 06 06");
    const bad = '{"voices": [{"name": "fine", "voice": "00 00 00 00 00 00 00 00"}, {"name": "x", "voice": "00"}]}';
    await openFile("bad.json", bad);
    assert.match(await page.textContent("#lab-status"), /bad.json: "x": no eight voice bytes/);
    assert.equal((await listed()).length, 2, "a bad bank leaves the bank as it was");
    assert.deepEqual(await page.evaluate(() => window.VantorLab.loadSync().bank.voices().map((v) => v.name)), ["soft", "busy"]);
    await openFile("again.json", saved);
    assert.deepEqual(await listed(), ["soft  21 21 00 08 F0 F0 06 06", "busy  E3 71 8A 5D F4 B2 63 A7"]);
  });

  test(".fui out and in as the console reads it, .dmp in, a VGZ ripped as `rip` rips it, a file dropped", async () => {
    await page.fill("#lab-panel input.bytes", "61 61 1E 17 F0 7F 00 17");
    await page.getByLabel("voice name", { exact: true }).fill("strings");
    const fui = await downloaded("export .fui");
    writeFileSync(join(scratch, "strings.fui"), fui);
    assert.equal(registers(consoleSays(["voice", "strings.fui"])), "61 61 1E 17 F0 7F 00 17");
    await page.fill("#lab-panel input.bytes", "00 00 00 00 00 00 00 00");
    await openFile("strings.fui", fui);
    assert.equal(await bytes(page), "61 61 1E 17 F0 7F 00 17");

    // Files that are no instrument, or cut short: said so, the panel as it was.
    for (const [file, data] of [["junk.fui", Buffer.from("FINS not really")], ["short.fui", fui.subarray(0, 20)],
      ["empty.dmp", Buffer.alloc(0)]]) {
      await openFile(file, data);
      assert.match(await page.textContent("#lab-status"), new RegExp(`^${file}: .+`));
      assert.equal(await bytes(page), "61 61 1E 17 F0 7F 00 17", file);
    }
    const dmp = readFileSync(new URL("../../fuzz/corpus-instrument/piano.dmp", import.meta.url));
    await openFile("piano.dmp", dmp);
    writeFileSync(join(scratch, "piano.dmp"), dmp);
    assert.equal(await bytes(page), registers(consoleSays(["voice", "piano.dmp"])));

    // A take's VGM, gzip-compressed and dropped on the page.
    await page.fill("#lab-panel input.bytes", "21 21 00 08 F0 F0 06 06");
    await recordNote("KeyZ", 200);
    const vgz = gzipSync(await downloaded("vgm"));
    writeFileSync(join(scratch, "take.vgz"), vgz);
    consoleSays(["rip", "take.vgz", "-o", "ripped.json"]);
    const ripped = JSON.parse(readFileSync(join(scratch, "ripped.json"), "utf8")).voices;
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(data)], "take.vgz"));
      document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, Array.from(vgz));
    await page.waitForFunction(() => document.getElementById("lab-status").textContent.includes("take.vgz"));
    const voices = await page.evaluate(() => window.VantorLab.loadSync().bank.voices());
    assert.deepEqual(voices.map(({ name, comment }) => ({ name, comment })), ripped.map(({ name, comment }) => ({ name, comment })));
    assert.deepEqual(voices.map(({ voice }) => voice.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ")),
      ripped.map(({ voice }) => voice));

    // More than 64 MiB once inflated: refused while inflating.
    await openFile("huge.vgz", gzipSync(Buffer.alloc(65 << 20)));
    assert.match(await page.textContent("#lab-status"), /huge.vgz: more than 64 MiB inflated/);
    assert.equal(await page.evaluate(() => window.VantorLab.loadSync().bank.voices().length), voices.length);
    assert.deepEqual(problems, []);
  });
});

describe("envelope pictures", () => {
  test("each operator's envelope as the chip runs it, with the key-off point, for the note last played", async () => {
    const shown = () => page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.lab.envelopes())))));
    // Modulator never attacks (AR 0); carrier at once, held at SL 0 (EG 1), released at RR 6.
    await page.fill("#lab-panel input.bytes", "21 21 00 08 00 F0 06 06");
    const [mod, car] = await shown();
    assert.ok(mod.levels.every((level) => level === 127), "AR 0: silent throughout");
    const held = car.levels.slice(2, car.keyOffPoint);
    assert.ok(held.every((level) => level === 0), "held at full level until key off");
    const released = car.levels.slice(car.keyOffPoint + 4);
    assert.ok(released.at(-1) > 60, `released after key off: ${released.at(-1)}`);
    assert.ok(released.every((level, i) => i === 0 || level >= released[i - 1]), "falling, never rising");
    // With KSR a high note's envelope runs faster: its release ends sooner.
    await page.fill("#lab-panel input.bytes", "21 31 00 08 00 F0 06 06");
    await page.locator("#lab-keys").focus();
    const atNote = async (code) => {
      await page.keyboard.down(code);
      await page.keyboard.up(code);
      return (await shown())[1].levels;
    };
    await page.keyboard.press("Equal");
    await page.keyboard.press("Equal");
    const high = await atNote("KeyZ");
    for (let i = 0; i < 4; ++i) await page.keyboard.press("Minus");
    const low = await atNote("KeyZ");
    await page.keyboard.press("Equal");
    await page.keyboard.press("Equal");
    const sum = (levels) => levels.reduce((a, b) => a + b, 0);
    assert.ok(sum(high) > sum(low) + 1000, `KSR: ${sum(high)} against ${sum(low)}`);
  });
});
