// Opens pages written by zykinfo --html in headless Chromium and checks what they show:
// where the particles are and in which colour, that mouse, touch and keys move the view, that
// it follows the window's size and a lost GL context, and what the panel says.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  fixtures, findColours, frameCount, launchBrowser, makePage, openPage, runTool, scratchDir,
  screenshot, waitForRedraw,
} from "./support.mjs";

const RED = [255, 0, 0], GREEN = [0, 255, 0], BLUE = [0, 0, 255], ORANGE = [255, 128, 0];
const WHITE = [255, 255, 255], BACKGROUND = [16, 16, 24];
const WIDTH = 1000, HEIGHT = 600;

let browser;
let scratch;
const pages = {};

before(async () => {
  scratch = scratchDir();
  pages.square = makePage(scratch.dir, "square", {
    scene: path.join(fixtures, "square.json"), object: "square" });
  pages.upright = makePage(scratch.dir, "upright", {
    scene: path.join(fixtures, "upright.json"), object: "upright" });
  pages.sideways = makePage(scratch.dir, "sideways", {
    scene: path.join(fixtures, "sideways.json"), object: "sideways" });
  pages.gaps = makePage(scratch.dir, "gaps", {
    scene: path.join(fixtures, "gaps.json"), object: "gaps" });
  pages.sampled = makePage(scratch.dir, "sampled", {
    scene: path.join(fixtures, "square.json"), object: "square", htmlArgs: ["--max-points", "2"] });
  pages.wide = makeWidePage(scratch.dir);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  scratch?.remove();
});

// A page of float64 positions: two drawable, two finite but beyond float32's range (which
// the page holds), one NaN. zykhost exports float32, so the file comes from a binary PLY of
// doubles through zykconvert.
function makeWidePage(dir) {
  const positions = [[0, 0, 0], [10, 10, 0], [1e300, 0, 0], [0, -1e39, 0], [NaN, 0, 0]];
  const header = "ply\nformat binary_little_endian 1.0\nelement vertex " + positions.length +
      "\nproperty double x\nproperty double y\nproperty double z\nend_header\n";
  const body = Buffer.alloc(24 * positions.length);
  positions.flat().forEach((v, i) => body.writeDoubleLE(v, 8 * i));
  const ply = path.join(dir, "wide.ply"), zyk = path.join(dir, "wide.zyk");
  const html = path.join(dir, "wide.html");
  writeFileSync(ply, Buffer.concat([Buffer.from(header, "latin1"), body]));
  runTool("zykconvert", ["--quiet", ply, zyk]);
  runTool("zykinfo", ["--html", html, zyk]);
  return { zyk, html };
}

// Folds the panel away with its button; the view then centres in the whole window.
async function fold(page) {
  const frames = await frameCount(page);
  await page.click("#toggle");
  await page.evaluate(() => document.activeElement.blur());  // no focus ring
  await waitForRedraw(page, frames);
}

async function openFolded(html, options) {
  const opened = await openPage(browser, html, { width: WIDTH, height: HEIGHT, ...options });
  await fold(opened.page);
  return opened;
}

// Presses each key in turn, and waits until the view has been drawn again.
async function press(page, ...keys) {
  const frames = await frameCount(page);
  for (const key of keys) await page.keyboard.press(key);
  await waitForRedraw(page, frames);
}

function near(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance,
            `${what}: ${actual.toFixed(1)} is not within ${tolerance} of ${expected.toFixed(1)}`);
}

describe("the first picture", () => {
  // Each fixture lies in the plane of its two widest axes; y is up when it is one of them.
  const cases = [
    { name: "square", what: "x right, y up",
      // red (0,0,0), green (10,0,0), blue (0,10,0), orange (10,10,0), white (5,5,0)
      corners: { lowLeft: RED, lowRight: GREEN, highLeft: BLUE, highRight: ORANGE }, centre: WHITE },
    { name: "upright", what: "x right, z up (y is the narrowest axis)",
      // red (0,0,0), green (10,0,0), blue (0,0,10), white (5,1,5)
      corners: { lowLeft: RED, lowRight: GREEN, highLeft: BLUE }, centre: WHITE },
    { name: "sideways", what: "z right, y up (y stays up when it is one of the widest)",
      // red (0,0,0), green (0,0,10), blue (0,10,0), white (1,5,5)
      corners: { lowLeft: RED, lowRight: GREEN, highLeft: BLUE }, centre: WHITE },
  ];
  for (const c of cases) {
    test(`${c.name}: ${c.what}, framed on the bounds, in each particle's Color`, async (t) => {
      const { page, context, problems } = await openFolded(pages[c.name].html);
      t.after(() => context.close());
      const picture = await screenshot(page);
      const names = Object.keys(c.corners);
      const found = findColours(picture, [...names.map((n) => c.corners[n]), c.centre]);
      found.forEach((f, i) => assert.ok(f, `no ${names[i] || "centre"} particle drawn`));
      const at = Object.fromEntries(names.map((n, i) => [n, found[i]]));
      const centre = found[names.length];

      // Left and right, high and low, as in the file; one scale for both axes.
      near(at.lowLeft.x, at.highLeft.x, 1.5, "left column");
      near(at.lowLeft.y, at.lowRight.y, 4, "low row");
      assert.ok(at.lowRight.x > at.lowLeft.x + 100, "the second axis runs to the right");
      assert.ok(at.highLeft.y < at.lowLeft.y - 100, "the up axis runs upwards");
      const across = at.lowRight.x - at.lowLeft.x, up = at.lowLeft.y - at.highLeft.y;
      near(across / up, 1, 0.03, "width / height of a square");
      // Framed: the bounds fill most of the height, centred in the view.
      assert.ok(up > 0.75 * HEIGHT && up < 0.95 * HEIGHT, `height of the bounds: ${up} pixels`);
      near(centre.x, WIDTH / 2, 2, "centre particle x");
      near(centre.y, HEIGHT / 2, 2, "centre particle y");

      // The colour of each particle exactly, and the background between them.
      for (const n of names) {
        assert.deepEqual(picture.at(Math.round(at[n].x), Math.round(at[n].y)), c.corners[n], n);
      }
      const midway = picture.at(Math.round((at.lowLeft.x + centre.x) / 2),
                                Math.round((at.lowLeft.y + centre.y) / 2));
      assert.deepEqual(midway, BACKGROUND);
      assert.deepEqual(problems, []);
    });
  }
});

describe("moving the view", () => {
  test("the wheel zooms, a drag orbits, F frames all, a shift-drag pans with the pointer",
       async (t) => {
    const { page, context, problems } = await openFolded(pages.square.html);
    t.after(() => context.close());
    const colours = [RED, GREEN, BLUE, ORANGE, WHITE];
    const start = findColours(await screenshot(page), colours);
    const height = (found) => found[0].y - found[2].y;  // from blue down to red

    // Wheel: scrolling down takes the view away from the particles.
    let frames = await frameCount(page);
    await page.mouse.move(500, 300);
    await page.mouse.wheel(0, 400);
    await waitForRedraw(page, frames);
    const zoomed = findColours(await screenshot(page), colours);
    assert.ok(height(zoomed) < 0.7 * height(start), `zoomed out: ${height(start)} -> ${height(zoomed)}`);

    // Orbit: a drag to the right turns the square about the vertical; the particles keep
    // about their heights, the left and right ones draw together.
    frames = await frameCount(page);
    await page.mouse.down();
    await page.mouse.move(600, 300, { steps: 5 });
    await page.mouse.up();
    await waitForRedraw(page, frames);
    const turned = findColours(await screenshot(page), colours);
    turned.forEach((f, i) => assert.ok(f, `particle ${i} left the view`));
    near(turned[0].y, zoomed[0].y, 0.1 * height(zoomed), "red keeps its height");
    const wide = zoomed[1].x - zoomed[0].x, narrow = Math.abs(turned[1].x - turned[0].x);
    assert.ok(narrow < 0.75 * wide, `red and green draw together: ${wide} -> ${narrow}`);

    // F frames all again, from the new angle: the bounds fill the height as at the start.
    frames = await frameCount(page);
    await page.keyboard.press("f");
    await waitForRedraw(page, frames);
    const framed = findColours(await screenshot(page), colours);
    near(height(framed), height(start), 0.1 * height(start), "framed height");
    near(framed[4].x, WIDTH / 2, 2, "framed on the centre");

    // Pan: the particles follow the pointer, pixel for pixel in the plane of the centre.
    frames = await frameCount(page);
    await page.keyboard.down("Shift");
    await page.mouse.move(500, 300);
    await page.mouse.down();
    await page.mouse.move(580, 340, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await waitForRedraw(page, frames);
    const panned = findColours(await screenshot(page), colours);
    near(panned[4].x - framed[4].x, 80, 2, "pan right");
    near(panned[4].y - framed[4].y, 40, 2, "pan down");
    assert.deepEqual(problems, []);
  });

  test("two fingers drawing together zoom out", async (t) => {
    const { page, context, problems } = await openFolded(pages.square.html, { hasTouch: true });
    t.after(() => context.close());
    const colours = [RED, BLUE, WHITE];
    const start = findColours(await screenshot(page), colours);
    const cdp = await context.newCDPSession(page);
    const touch = (type, spread) => cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: type === "touchEnd" ? [] : [
        { x: 500 - spread, y: 300, id: 1 }, { x: 500 + spread, y: 300, id: 2 }],
    });
    const frames = await frameCount(page);
    await touch("touchStart", 100);
    for (const spread of [90, 80, 70, 60, 50]) await touch("touchMove", spread);
    await touch("touchEnd", 0);
    await waitForRedraw(page, frames);
    const pinched = findColours(await screenshot(page), colours);
    // Half as far apart: twice as far away, so the square is drawn half as large, in place.
    near((pinched[0].y - pinched[1].y) / (start[0].y - start[1].y), 0.5, 0.05, "size after");
    near(pinched[2].x, start[2].x, 2, "centre x");
    near(pinched[2].y, start[2].y, 2, "centre y");
    assert.deepEqual(problems, []);
  });

  test("arrow keys orbit, - and + zoom, F frames all; a focused slider keeps its arrows",
       async (t) => {
    const { page, context, problems } = await openFolded(pages.square.html);
    t.after(() => context.close());
    const colours = [RED, GREEN, BLUE, ORANGE, WHITE];
    const look = async () => findColours(await screenshot(page), colours);
    const across = (found) => found[1].x - found[0].x;  // from red right to green
    const up = (found) => found[0].y - found[2].y;  // from blue down to red
    const start = await look();

    // - steps away, by a quarter of the distance; + steps back.
    await press(page, "-");
    near(up(await look()) / up(start), 1 / 1.25, 0.02, "- zooms out");
    await press(page, "+");
    near(up(await look()) / up(start), 1, 0.02, "+ zooms in");
    await press(page, "-", "-");  // room to turn in
    const away = await look();

    // Right: the square turns about the vertical, as a drag to the right turns it; left
    // turns it back.
    await press(page, "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight");
    const turned = await look();
    assert.ok(Math.abs(across(turned)) < 0.85 * across(away),
              `red and green draw together: ${across(away)} -> ${across(turned)}`);
    near(turned[4].x, away[4].x, 2, "the centre stays");
    near(turned[4].y, away[4].y, 2, "the centre stays");
    await press(page, "ArrowLeft", "ArrowLeft", "ArrowLeft", "ArrowLeft");
    near(across(await look()), across(away), 2, "left undoes right");

    // Up: it tips about the horizontal; down tips it back.
    await press(page, "ArrowUp", "ArrowUp", "ArrowUp", "ArrowUp");
    const tipped = await look();
    assert.ok(Math.abs(up(tipped)) < 0.85 * up(away), `red and blue draw together: ${up(tipped)}`);
    near(tipped[4].x, away[4].x, 2, "the centre stays");
    near(tipped[4].y, away[4].y, 2, "the centre stays");
    await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown");
    near(up(await look()), up(away), 2, "down undoes up");

    // F frames all again: as at the start.
    await press(page, "f");
    const framed = await look();
    near(up(framed), up(start), 2, "F frames all");

    // With the slider focused, its arrows change the point size and leave the view alone.
    await page.evaluate(() => document.getElementById("toggle").click());
    await page.focus("#point-size");
    const size = await page.inputValue("#point-size");
    await press(page, "ArrowRight");
    assert.notEqual(await page.inputValue("#point-size"), size, "the slider moved");
    await page.evaluate(() => document.activeElement.blur());
    await fold(page);
    const after = await look();
    near(after[0].x, framed[0].x, 1, "red stays");
    near(after[2].y, framed[2].y, 1, "blue stays");
    assert.deepEqual(problems, []);
  });
});

describe("the window and the GL context", () => {
  test("a smaller window: the view stays centred, at the same angle of view", async (t) => {
    const { page, context, problems } = await openFolded(pages.square.html);
    t.after(() => context.close());
    const colours = [RED, ORANGE, WHITE];  // blue, high left, would be under the folded panel
    const start = findColours(await screenshot(page), colours);
    const frames = await frameCount(page);
    await page.setViewportSize({ width: 600, height: 400 });
    await waitForRedraw(page, frames);
    const small = findColours(await screenshot(page), colours);
    near(small[2].x, 300, 2, "centre x");
    near(small[2].y, 200, 2, "centre y");
    near((small[0].y - small[1].y) / (start[0].y - start[1].y), 400 / HEIGHT, 0.02,
         "the height of the square follows the window's");
    near((small[1].x - small[0].x) / (small[0].y - small[1].y), 1, 0.03, "still a square");
    assert.deepEqual(problems, []);
  });

  test("a lost context is said on the page, and the view returns on its restore", async (t) => {
    const { page, context, problems } = await openFolded(pages.square.html);
    t.after(() => context.close());
    const colours = [RED, GREEN, BLUE, ORANGE, WHITE];
    const start = findColours(await screenshot(page), colours);
    await page.evaluate(() => {
      window.loseContext = document.getElementById("view").getContext("webgl2")
          .getExtension("WEBGL_lose_context");
      window.loseContext.loseContext();
    });
    await page.waitForSelector("#message", { state: "visible" });
    assert.match(await page.textContent("#message"), /graphics context was lost/);
    // Keys still move the camera while nothing can be drawn, and raise no error.
    await page.keyboard.press("-");

    const frames = await frameCount(page);
    await page.evaluate(() => window.loseContext.restoreContext());
    await waitForRedraw(page, frames);
    assert.equal(await page.isHidden("#message"), true);
    const back = findColours(await screenshot(page), colours);
    back.forEach((f, i) => assert.ok(f, `particle ${i} is drawn again`));
    // Drawn as the camera is now: a step farther away, by the key pressed while lost.
    near(back[4].x, start[4].x, 2, "centre x");
    near(back[4].y, start[4].y, 2, "centre y");
    near((back[0].y - back[2].y) / (start[0].y - start[2].y), 1 / 1.25, 0.02, "the zoom was kept");
    assert.equal(await page.evaluate(() => window.zykViewer.error), null);
    assert.deepEqual(problems, []);
  });
});

describe("the panel", () => {
  test("shows the file, its count, its channels and bounds, and colours by a value", async (t) => {
    const { page, context, problems } = await openPage(browser, pages.square.html,
                                                      { width: WIDTH, height: HEIGHT });
    t.after(() => context.close());
    assert.equal(await page.textContent("#file-name"), "square.zyk");
    assert.equal(await page.textContent("#count"), "5 particles");
    assert.equal(await page.isHidden("#sample"), true);
    const rows = await page.$$eval("#channels tbody tr",
                                   (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.deepEqual(rows, [["Position", "float32", "3"], ["Color", "float16", "3"],
                            ["Velocity", "float16", "3"], ["Density", "float64", "1"],
                            ["ID", "uint16", "1"]]);
    const bounds = await page.$$eval("#bounds tbody tr",
                                     (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.deepEqual(bounds, [["x", "0", "10"], ["y", "0", "10"], ["z", "0", "0"]]);

    // The open panel covers no particle: the view centres in the space right of it.
    const panel = await page.locator("#panel").boundingBox();
    const clear = panel.x + panel.width;
    const found = findColours(await screenshot(page), [RED, GREEN, BLUE, ORANGE, WHITE], 6, clear);
    found.forEach((f, i) => assert.ok(f, `particle ${i} is right of the panel`));
    near(found[4].x, (clear + 8 + WIDTH) / 2, 2, "centre of the free space");

    // The colour choices: Color, Velocity's length, the scalar channels, and Velocity's
    // components only as a hint.
    const options = await page.$$eval("#colour-by option",
                                      (os) => os.map((o) => [o.textContent, o.disabled]));
    assert.deepEqual(options.map((o) => o[0].split(" ")[0]),
                     ["Color", "|Velocity|", "Density", "ID", "Velocity"]);
    assert.deepEqual(options.map((o) => o[1]), [false, false, false, false, true]);

    // By Density (0 for red's particle, 1 for orange's): the ends of the colour map, the
    // range beside its ramp.
    const frames = await frameCount(page);
    await page.selectOption("#colour-by", { label: "Density" });
    await waitForRedraw(page, frames);
    assert.equal(await page.isVisible("#legend"), true);
    assert.equal(await page.textContent("#range-min"), "0");
    assert.equal(await page.textContent("#range-max"), "1");
    await fold(page);
    await page.mouse.move(900, 500);  // keep the pointer off the particles
    const picture = await screenshot(page);
    const [low, high] = findColours(picture, [[68, 1, 84], [253, 231, 37]], 3);
    assert.ok(low && high, "both ends of the map are drawn");
    assert.ok(low.x < 500 && low.y > 300, "the lowest Density is red's particle, low left");
    assert.ok(high.x > 500 && high.y < 300, "the highest is orange's, high right");
    assert.equal(findColours(picture, [RED, ORANGE])[0], null, "no Color left");
    assert.deepEqual(problems, []);
  });

  test("names its controls and its view for assistive technology", async (t) => {
    const { page, context, problems } = await openPage(browser, pages.square.html,
                                                      { width: WIDTH, height: HEIGHT });
    t.after(() => context.close());
    const named = [
      ["application", "The particles of square.zyk in 3D"],
      ["slider", "Point size"],
      ["combobox", "Colour by"],
      ["button", "Panel"],
    ];
    for (const [role, name] of named) {
      assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${role} "${name}"`);
    }
    assert.equal(await page.getAttribute("#view", "aria-describedby"), "help");
    assert.equal(await page.getAttribute("#view", "tabindex"), "0");
    const toggle = page.getByRole("button", { name: "Panel" });
    assert.equal(await toggle.getAttribute("aria-expanded"), "true");
    await fold(page);
    assert.equal(await toggle.getAttribute("aria-expanded"), "false");
    assert.deepEqual(problems, []);
  });

  test("colours a NaN value grey and infinities at the ends of the map", async (t) => {
    const { page, context, problems } = await openPage(browser, pages.gaps.html,
                                                      { width: WIDTH, height: HEIGHT });
    t.after(() => context.close());
    // Where each particle is, right of the panel, found by its Color.
    const panel = await page.locator("#panel").boundingBox();
    const names = ["red (0)", "green (-inf)", "blue (0.5)", "orange (1)", "white (NaN)"];
    const where = findColours(await screenshot(page), [RED, GREEN, BLUE, ORANGE, WHITE], 6,
                              panel.x + panel.width);
    where.forEach((f, i) => assert.ok(f, `no ${names[i]} particle drawn`));
    const frames = await frameCount(page);
    await page.selectOption("#colour-by", { label: "Density" });
    await waitForRedraw(page, frames);
    await page.mouse.move(900, 500);
    const picture = await screenshot(page);
    const LOW = [68, 1, 84], MIDDLE = [35, 144, 140], HIGH = [253, 231, 37], GREY = [128, 128, 128];
    [LOW, LOW, MIDDLE, HIGH, GREY].forEach((expected, i) => {
      const got = picture.at(Math.round(where[i].x), Math.round(where[i].y));
      got.forEach((c, k) => near(c, expected[k], 2, `${names[i]}: ${got} for ${expected}`));
    });
    assert.deepEqual(problems, []);
  });

  test("the point-size slider sets the size of the dots", async (t) => {
    const { page, context, problems } = await openPage(browser, pages.square.html,
                                                      { width: WIDTH, height: HEIGHT });
    t.after(() => context.close());
    const panel = await page.locator("#panel").boundingBox();
    const clear = panel.x + panel.width;
    const [before] = findColours(await screenshot(page), [RED], 6, clear);
    const frames = await frameCount(page);
    await page.locator("#point-size").fill("12");
    await waitForRedraw(page, frames);
    assert.equal(await page.textContent("#point-size-value"), "12");
    const [after] = findColours(await screenshot(page), [RED], 6, clear);
    // Round dots 6 and then 12 pixels across: four times the pixels, in the same place.
    near(after.n / before.n, 4, 0.6, "pixels of the red dot");
    near(after.x, before.x, 1, "x");
    near(after.y, before.y, 1, "y");
    assert.deepEqual(problems, []);
  });

  test("says which particles it leaves out, and why", async (t) => {
    const { page, context, problems } = await openPage(browser, pages.wide.html,
                                                      { width: WIDTH, height: HEIGHT });
    t.after(() => context.close());
    assert.equal(await page.textContent("#count"), "5 particles");
    assert.equal(await page.textContent("#skipped"),
                 "2 particles left out: their position does not fit float32. " +
                 "1 particle has a position that is not finite and is not drawn.");
    assert.equal(await page.isHidden("#skipped"), false);
    assert.deepEqual(problems, []);
  });

  test("says when it shows a sample, and draws exactly that many", async (t) => {
    const { page, context, problems } = await openPage(browser, pages.sampled.html,
                                                      { width: WIDTH, height: HEIGHT });
    t.after(() => context.close());
    assert.equal(await page.textContent("#count"), "5 particles");
    assert.equal(await page.textContent("#sample"), "Showing an even sample of 2 of 5 particles.");
    await fold(page);
    const found = findColours(await screenshot(page), [RED, GREEN, BLUE, ORANGE, WHITE]);
    assert.equal(found.filter((f) => f).length, 2);
    assert.deepEqual(problems, []);
  });
});
