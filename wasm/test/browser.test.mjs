// The package in Debian's headless Chromium: page.html, opened from disk in
// the folder where the tarball is installed, renders the demo chip in the
// page and in an AudioWorklet of an OfflineAudioContext; both must give the
// samples Node renders with the same package. PLAYWRIGHT is the folder of an
// installed playwright-core.
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";
import assert from "node:assert/strict";
import { load } from "ym2413-vantor";
import "./demo.js";

const { chromium } = createRequire(join(process.env.PLAYWRIGHT, "package.json"))("playwright-core");

test("a page opened from disk renders in the page and in an AudioWorklet as Node does", async () => {
  const ym = await load();
  const chip = globalThis.demoChip(ym, 44100);
  const expected = Array.from(chip.renderMono(new Int16Array(44100)));
  chip.destroy();
  assert.ok(expected.some((sample) => Math.abs(sample) > 1000), "the demo is not silence");

  const userData = mkdtempSync(join(tmpdir(), "ym2413-chromium-"));
  const browser = await chromium.launchPersistentContext(userData, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = await browser.newPage();
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    const problems = [];
    page.on("pageerror", (error) => problems.push(String(error)));
    await page.goto(pathToFileURL(join(process.cwd(), "page.html")).href);
    await page.waitForFunction(() => window.results !== undefined, null, { timeout: 60000 });
    const results = await page.evaluate(() => window.results);
    assert.equal(results.error, undefined, results.error);
    assert.deepEqual(problems, []);
    assert.deepEqual(results.page, expected, "in the page");
    assert.deepEqual(results.worklet, expected, "in the AudioWorklet");
    assert.deepEqual(results.workletOutput.map((value) => value * 32768), expected, "the worklet's output");
    const network = requests.filter((url) => !url.startsWith("file:") && !url.startsWith("data:"));
    assert.deepEqual(network, [], "nothing loaded over the network");
  } finally {
    await browser.close();
    rmSync(userData, { recursive: true, force: true });
  }
});
