// Opens the page of a three-frame sequence whose frames have different channel tables (frame 2
// lacks Density, frame 3 adds Temperature), written with the Python package, and checks that
// the panel says which frames differ and shows the shown frame's table, and that colouring by
// a channel draws the frames that have it on the colour map and the others white.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import {
  findColours, frameCount, launchBrowser, openPage, runTool, scratchDir, screenshot, waitForRedraw,
} from "./support.mjs";

const python = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../python");

const RED = [255, 0, 0], WHITE = [255, 255, 255];
const LOW = [68, 1, 84], HIGH = [253, 231, 37];  // the colour map's ends

// Four particles in every frame, all red; Temperature 1 to 4, Density 0 to 1.
const WRITE_FRAMES = `
import sys, numpy as np, zykio
folder = sys.argv[1]
position = np.array([[0, 0, 0], [10, 10, 0], [10, 0, 0], [0, 10, 0]], np.float32)
common = {"Position": position, "Color": np.tile(np.float32([1, 0, 0]), (4, 1)),
          "ID": np.arange(4, dtype=np.uint16)}
density = np.array([0, 0.25, 0.5, 1.0])
zykio.write(folder + "/mixed.0001.zyk", {**common, "Density": density})
zykio.write(folder + "/mixed.0002.zyk", common)
zykio.write(folder + "/mixed.0003.zyk",
            {**common, "Density": density, "Temperature": (np.float32([1, 2, 3, 4]), "float32")})
`;

let browser, scratch, html;

before(async () => {
  scratch = scratchDir();
  execFileSync("/usr/bin/python3", ["-c", WRITE_FRAMES, scratch.dir],
               { env: { ...process.env, PYTHONPATH: python }, stdio: "pipe" });
  html = path.join(scratch.dir, "mixed.html");
  runTool("zykinfo", ["--html", html, path.join(scratch.dir, "mixed.####.zyk")]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  scratch?.remove();
});

const channelNames = (page) => page.$$eval("#channels tbody tr", (rows) =>
  rows.map((r) => r.cells[0].textContent));

async function redrawn(page, action) {
  const frames = await frameCount(page);
  await action();
  await waitForRedraw(page, frames);
}

// Which colours the view shows right of the panel and above the time bar (whose fields are
// white).
async function colours(page) {
  const { left, top } = await page.evaluate(() => ({
    left: document.getElementById("panel").getBoundingClientRect().right,
    top: Math.floor(document.getElementById("time").getBoundingClientRect().top),
  }));
  const picture = await screenshot(page);
  const view = { width: picture.width, height: top, rgb: picture.rgb.subarray(0, 3 * picture.width * top) };
  const [red, white, low, high] = findColours(view, [RED, WHITE, LOW, HIGH], 6, left);
  return { red: red !== null, white: white !== null, low: low !== null, high: high !== null };
}

test("the panel says which frames differ and shows the table of the frame shown", async (t) => {
  const { page, context, problems } = await openPage(browser, html);
  t.after(() => context.close());
  assert.equal(await page.isVisible("#tables"), true);
  assert.equal(await page.textContent("#tables"),
               "The channels differ in frames 2 to 3 from frame 1; the table is that of the " +
               "frame shown. Coloured by a channel that a frame lacks, that frame is drawn white.");
  assert.deepEqual(await channelNames(page), ["Position", "Color", "ID", "Density"]);
  await redrawn(page, () => page.locator("#time-slider").fill("1"));
  assert.deepEqual(await channelNames(page), ["Position", "Color", "ID"]);
  await redrawn(page, () => page.locator("#time-slider").fill("2"));
  assert.deepEqual(await channelNames(page), ["Position", "Color", "ID", "Density", "Temperature"]);
  const labels = await page.$$eval("#colour-by option:not([disabled])", (os) => os.map((o) => o.textContent));
  assert.deepEqual(labels, ["Color", "ID", "Density", "Temperature"]);
  assert.deepEqual(problems, []);
});

test("colouring by a channel of frame 3 only draws frame 3 on the map, frames 1 and 2 white",
     async (t) => {
  const { page, context, problems } = await openPage(browser, html);
  t.after(() => context.close());
  assert.deepEqual(await colours(page), { red: true, white: false, low: false, high: false });

  await redrawn(page, () => page.selectOption("#colour-by", { label: "Temperature" }));
  assert.equal(await page.textContent("#lacking"), "Temperature is not in frames 1 to 2: drawn white there.");
  assert.deepEqual(await colours(page), { red: false, white: true, low: false, high: false });
  await redrawn(page, () => page.locator("#time-slider").fill("2"));
  assert.deepEqual(await colours(page), { red: false, white: false, low: true, high: true });

  // Density: frame 2 lacks it; frames 1 and 3 are on the map.
  await redrawn(page, () => page.selectOption("#colour-by", { label: "Density" }));
  assert.equal(await page.textContent("#lacking"), "Density is not in frame 2: drawn white there.");
  assert.deepEqual(await colours(page), { red: false, white: false, low: true, high: true });
  await redrawn(page, () => page.locator("#time-slider").fill("1"));
  assert.deepEqual(await colours(page), { red: false, white: true, low: false, high: false });

  // Back to Color: red again in the frame that lacked the value; ID is in every frame.
  await redrawn(page, () => page.selectOption("#colour-by", { label: "Color" }));
  assert.deepEqual(await colours(page), { red: true, white: false, low: false, high: false });
  await redrawn(page, () => page.selectOption("#colour-by", { label: "ID" }));
  assert.equal(await page.isVisible("#lacking"), false);
  assert.deepEqual(await colours(page), { red: false, white: false, low: true, high: true });
  assert.deepEqual(problems, []);
});
