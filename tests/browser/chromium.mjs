// Debian's headless Chromium through playwright-core, with a page opened
// from disk as a user would open it; whatever goes wrong on the page is
// collected in `problems`. The window is 1760x1000 unless `viewport` says.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

export async function openPage(file, viewport = { width: 1760, height: 1000 }) {
  const userData = mkdtempSync(join(tmpdir(), "vantor-chromium-"));
  const browser = await chromium.launchPersistentContext(userData, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
  const page = browser.pages()[0] ?? (await browser.newPage());
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url().slice(0, 80)}`));
  await page.goto(pathToFileURL(file).href);
  const close = async () => {
    await browser.close();
    rmSync(userData, { recursive: true, force: true });
  };
  return { page, problems, close };
}

// Scrolls step j's cell into the middle of the window; its centre.
export async function pointAt(page, j) {
  const rect = await page.evaluate((step) => window.atlas.cellRect(step), j);
  const middle = rect.y + rect.height / 2;
  await page.evaluate((y) => window.scrollBy(0, y - window.innerHeight / 2), middle);
  const seen = await page.evaluate((step) => window.atlas.cellRect(step), j);
  return { x: seen.x + seen.width / 2, y: seen.y + seen.height / 2 };
}
