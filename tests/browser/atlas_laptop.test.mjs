// The atlas at common laptop sizes, and the lab on a phone, in Debian's
// headless Chromium: a header that keeps its height, a zoom under which a
// click lands on the cell under the pointer, the lab folded away, the cells
// by keyboard. ATLAS_DIR holds the atlas of today's sweep, LAB_DIR the lab
// page; VANTOR_PROGRAM's `step` answers for a cell's bytes; SCREENSHOT_DIR
// takes a picture of each size.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { openPage } from "./chromium.mjs";
import { panelBytes } from "./lab_panel.mjs";

const program = process.env.VANTOR_PROGRAM;
const SIZES = [[1280, 720], [1366, 768], [1920, 1080]];
// Cells far apart and next to each other, in rows next to each other.
const CELLS = [0, 16, 17, 1040, 1056, 4660, 4676, 8192, 16383];

function stepBytes(j) {
  return execFileSync(program, ["step", String(j)], { encoding: "utf8" }).match(/^registers 00-07: (.*)$/m)[1];
}

// Scrolls step j's cell into the middle of what the header and the lab
// leave of the window; its rectangle there.
async function showCell(page, j) {
  await page.evaluate((step) => {
    const rect = window.atlas.cellRect(step);
    const top = document.querySelector("header").getBoundingClientRect().bottom;
    const bottom = document.getElementById("lab").getBoundingClientRect().top;
    window.scrollBy(0, rect.y + rect.height / 2 - (top + bottom) / 2);
    const stage = document.getElementById("stage");
    stage.scrollBy(rect.x + rect.width / 2 - stage.getBoundingClientRect().width / 2, 0);
  }, j);
  return page.evaluate((step) => window.atlas.cellRect(step), j);
}

for (const [width, height] of SIZES) {
  describe(`the atlas at ${width}x${height}`, () => {
    test("the header keeps its height; zoomed, a cell is 4 px tall and a click anywhere in it lands on it", async () => {
      const { page, problems, close } = await openPage(join(process.env.ATLAS_DIR, "ym2413_atlas.html"), { width, height });
      try {
        await page.waitForFunction(() => window.atlas && window.atlas.readyAt !== null && window.lab);
        const headerHeight = () => page.evaluate(() => document.querySelector("header").getBoundingClientRect().height);
        const heights = new Set([await headerHeight()]);
        await page.getByRole("button", { name: "cells 4 px" }).click();
        for (const j of CELLS) {
          const cell = await showCell(page, j);
          assert.ok(cell.height >= 4, `cell ${j}: ${cell.height} px`);
          await page.mouse.move(cell.x + cell.width / 2, cell.y + cell.height / 2);
          assert.equal(await page.evaluate(() => window.atlas.hovered), j);
          heights.add(await headerHeight());
          for (const part of [0.2, 0.8]) {
            await page.mouse.click(cell.x + cell.width / 2, cell.y + cell.height * part);
            assert.equal(await page.evaluate(() => window.atlas.selected), j, `cell ${j} at ${part} of its height`);
            heights.add(await headerHeight());
          }
        }
        assert.equal(heights.size, 1, `header heights ${[...heights]}`);
        assert.equal(await panelBytes(page), stepBytes(CELLS.at(-1)));

        // Folded, the lab leaves the window to the picture.
        const labHeight = () => page.evaluate(() => document.getElementById("lab").getBoundingClientRect().height);
        assert.ok(await labHeight() > 100);
        await page.getByRole("button", { name: "fold the lab" }).click();
        assert.ok(await labHeight() < 50, `folded lab: ${await labHeight()} px`);
        await page.getByRole("button", { name: "open the voice lab" }).click();
        assert.ok(await labHeight() > 100);

        // By keyboard: from the cell clicked, arrows move the pointer's mark, Enter plays.
        await page.getByRole("button", { name: "fit" }).click();
        const fit = await showCell(page, 4660);
        await page.mouse.click(fit.x + fit.width / 2, fit.y + fit.height / 2);
        assert.equal(await page.evaluate(() => window.atlas.selected), 4660);
        await page.focus("#stage");
        for (const [key, step] of [["ArrowDown", 4676], ["ArrowRight", 4677], ["ArrowUp", 4661], ["ArrowLeft", 4660],
          ["PageDown", 5684]]) {
          await page.keyboard.press(key);
          assert.equal(await page.evaluate(() => window.atlas.hovered), step, key);
        }
        await page.keyboard.press("Enter");
        assert.equal(await page.evaluate(() => window.atlas.selected), 5684);
        assert.equal(await panelBytes(page), stepBytes(5684));
        await page.screenshot({ path: join(process.env.SCREENSHOT_DIR, `atlas-${width}x${height}.png`) });
        assert.deepEqual(problems, []);
      } finally {
        await close();
      }
    });
  });
}

describe("the lab on a phone, 390 px wide", () => {
  test("nothing sticks out sideways, the keys fit and the octave buttons move the octave", async () => {
    const { page, problems, close } = await openPage(join(process.env.LAB_DIR, "ym2413_lab.html"), { width: 390, height: 844 });
    try {
      await page.waitForFunction(() => window.lab !== undefined);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 390, "no sideways scroll");
      const keys = await page.locator("#lab-keys").boundingBox();
      assert.ok(keys.x >= 0 && keys.x + keys.width <= 390, `keys from ${keys.x} to ${keys.x + keys.width}`);
      await page.getByRole("button", { name: "octave up" }).click();
      assert.match(await page.textContent("#lab-octave"), /octave 5/);
      const key = await page.locator('#lab-keys [data-midi="72"]').boundingBox();
      await page.mouse.move(key.x + key.width / 2, key.y + key.height - 8);
      await page.mouse.down();
      assert.equal(await page.evaluate(() => window.lab.held()), 1);
      await page.mouse.up();
      await page.screenshot({ path: join(process.env.SCREENSHOT_DIR, "lab-390.png"), fullPage: true });
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
});
