// Opens a page of a three-frame sequence written by zykinfo --html and checks that it plays
// it: the time slider and the step buttons show each frame with its particles where the
// frames put them, play moves on and stops at the end without loop; and that the colour
// bar's ticks and the ground grid are drawn.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import {
  findColours, frameCount, launchBrowser, openPage, runTool, scratchDir, screenshot, waitForRedraw,
} from "./support.mjs";

const RED = [255, 0, 0], GREEN = [0, 255, 0], BLUE = [0, 0, 255], ORANGE = [255, 128, 0];
const GRID = [56, 56, 76];

// Blue and green mark two corners of the square (0..10 in x and y) in every frame; red
// (ID 2) moves; orange (ID 3) lives in frames 1 and 2 only.
const RED_AT = { 1: [2, 5, 0], 2: [8, 5, 0], 3: [5, 8, 0] };
function scene(frame) {
  const particles = [[0, [0, 0, 0], [0, 0, 1]], [1, [10, 10, 0], [0, 1, 0]],
                     [2, RED_AT[frame], [1, 0, 0]]];
  if (frame < 3) particles.push([3, [5, 2, 0], [1, 0.5, 0]]);
  const n = particles.length;
  return { nodes: [{ name: "seq", type: "transform", children: [{
    name: "seqShape", type: "particle", attributes: {
      position: { vectors: particles.map((p) => p[1]) },
      velocity: { vectors: particles.map((p) => [p[0], 0, 0]) },
      particleId: { doubles: particles.map((p) => p[0]) },
      opacityPP: { doubles: new Array(n).fill(1) },
      rgbPP: { vectors: particles.map((p) => p[2]) },
    } }] }] };
}

let browser, scratch, html;

before(async () => {
  scratch = scratchDir();
  for (const frame of [1, 2, 3]) {
    const json = path.join(scratch.dir, `scene.${frame}.json`);
    writeFileSync(json, JSON.stringify(scene(frame)));
    runTool("zykhost", ["--scene", json, "ZYKExporter",
                        path.join(scratch.dir, `seq.000${frame}.zyk`), "seq"]);
  }
  html = path.join(scratch.dir, "seq.html");
  runTool("zykinfo", ["--html", html, "--fps", "10", path.join(scratch.dir, "seq.####.zyk")]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  scratch?.remove();
});

async function open(t) {
  const opened = await openPage(browser, html, { width: 1000, height: 600 });
  t.after(() => opened.context.close());
  const page = opened.page;
  const frames = await frameCount(page);
  await page.click("#toggle");  // the panel folded: the view centres in the window
  await page.evaluate(() => document.activeElement.blur());
  await waitForRedraw(page, frames);
  return opened;
}

// Where red is, as a fraction of the square from blue (0, 0) to green (10, 10), in units.
async function redAt(page) {
  const [red, blue, green, orange] = findColours(await screenshot(page), [RED, BLUE, GREEN, ORANGE]);
  assert.ok(red && blue && green, "red, blue and green are drawn");
  return { x: 10 * (red.x - blue.x) / (green.x - blue.x), y: 10 * (red.y - blue.y) / (green.y - blue.y),
           orange: orange !== null };
}

async function showFrame(page, action) {
  const frames = await frameCount(page);
  await action();
  await waitForRedraw(page, frames);
  return page.evaluate(() => window.zykViewer.frame);
}

function near(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not within ${tolerance} of ${expected}`);
}

test("the time slider and the step buttons show each frame's particles where it put them",
     async (t) => {
  const { page, problems } = await open(t);
  assert.equal(await page.isVisible("#time"), true);
  assert.equal(await page.inputValue("#fps"), "10");
  assert.equal(await page.evaluate(() => window.zykViewer.frame), 1);
  assert.match(await page.textContent("#frame-label"), /^frame 1 · 1\/3 · 4 particles$/);
  const checks = [
    [() => page.locator("#time-slider").fill("1"), 2],
    [() => page.locator("#time-slider").fill("2"), 3],
    [() => page.click("#step-back"), 2],
    [() => page.click("#step-forward"), 3],
    [() => page.click("#step-forward"), 1],  // looping: after the last, the first
    [() => page.keyboard.press("."), 2],
  ];
  let at = await redAt(page);
  near(at.x, RED_AT[1][0], 0.3, "frame 1: red x");
  near(at.y, RED_AT[1][1], 0.3, "frame 1: red y");
  for (const [action, frame] of checks) {
    assert.equal(await showFrame(page, action), frame);
    at = await redAt(page);
    near(at.x, RED_AT[frame][0], 0.3, `frame ${frame}: red x`);
    near(at.y, RED_AT[frame][1], 0.3, `frame ${frame}: red y`);
    assert.equal(at.orange, frame < 3, `frame ${frame}: orange lives in frames 1 and 2`);
  }
  assert.deepEqual(problems, []);
});

test("play moves on at the chosen rate and, without loop, stops at the last frame", async (t) => {
  const { page, problems } = await open(t);
  await page.uncheck("#loop");
  const started = Date.now();
  await page.click("#play");
  assert.equal(await page.evaluate(() => window.zykViewer.playing), true);
  await page.waitForFunction(() => window.zykViewer.frame === 3 && !window.zykViewer.playing);
  // Two steps at 10 frames a second: at least 0.2 s.
  assert.ok(Date.now() - started >= 180, `played in ${Date.now() - started} ms`);
  assert.equal(await page.inputValue("#time-slider"), "2");
  // Play again from the end starts over; space pauses.
  await page.click("#play");
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press(" ");
  assert.equal(await page.evaluate(() => window.zykViewer.playing), false);
  assert.deepEqual(problems, []);
});

test("the colour bar has ticks, |Velocity| colours by speed, the grid shows with its spacing",
     async (t) => {
  const { page, problems } = await open(t);
  await page.click("#toggle");
  const labels = await page.$$eval("#colour-by option", (os) => os.map((o) => o.textContent));
  assert.ok(labels.includes("|Velocity|"), labels.join(", "));
  await page.selectOption("#colour-by", { label: "ID" });
  assert.deepEqual(await page.$$eval("#ticks span", (s) => s.map((e) => e.textContent)),
                   ["0", "1", "2", "3"]);
  await page.selectOption("#colour-by", { label: "|Velocity|" });
  assert.equal(await page.textContent("#range-max"), "3");
  assert.equal(await page.textContent("#grid-label"), "Squares of 1 in the x\u2013z plane, at y = 0.");
  await page.click("#toggle");
  await page.evaluate(() => document.activeElement.blur());

  // Seen from above, the ground (y = 0, under the square) shows its lines; none when off.
  let frames = await frameCount(page);
  for (let i = 0; i < 4; ++i) await page.keyboard.press("ArrowUp");
  await waitForRedraw(page, frames);
  const [lines] = findColours(await screenshot(page), [GRID], 3);
  assert.ok(lines && lines.n > 500, `grid pixels: ${lines && lines.n}`);
  frames = await frameCount(page);
  await page.click("#toggle");
  await page.uncheck("#grid");
  await page.click("#toggle");
  await page.evaluate(() => document.activeElement.blur());
  await waitForRedraw(page, frames);
  assert.equal(findColours(await screenshot(page), [GRID], 3)[0], null);
  assert.deepEqual(problems, []);
});
