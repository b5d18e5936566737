// The page holds positions and values as 16-bit codes, deflated: it must draw what the page of
// full floats drew. fixtures/fountain-before-quantised.html is the page that zykinfo wrote
// before (float32 positions and values, not deflated) for the sequence made here, the
// fountain's three frames of 1,000 particles; both pages are opened side by side at the same
// view and their pictures compared pixel by pixel.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import {
  fixtures, frameCount, launchBrowser, openPage, runTool, scratchDir, screenshot, waitForRedraw,
} from "./support.mjs";

const BACKGROUND = [16, 16, 24];

let browser, scratch, html;
const before_html = path.join(fixtures, "fountain-before-quantised.html");

before(async () => {
  scratch = scratchDir();
  const pattern = path.join(scratch.dir, "fountain.####.zyk");
  runTool("zykhost", ["--fountain", "1000", "--frames", "1:3", "ZYKExporter", pattern, "nParticle1"]);
  html = path.join(scratch.dir, "fountain.html");
  runTool("zykinfo", ["--html", html, pattern]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  scratch?.remove();
});

// The picture of `file` at frame index `index`, coloured by the option labelled `colour`,
// the panel folded (its width would move the view).
async function picture(file, index, colour) {
  const { page, context, problems } = await openPage(browser, file, { width: 800, height: 450 });
  let frames = await frameCount(page);
  await page.selectOption("#colour-by", { label: colour });
  await page.$eval("#time-slider", (slider, i) => {
    slider.value = String(i);
    slider.dispatchEvent(new Event("input"));
  }, index);
  await page.click("#toggle");
  await waitForRedraw(page, frames);
  frames = await frameCount(page);
  await page.keyboard.press("f");
  await waitForRedraw(page, frames);
  const shot = await screenshot(page);
  assert.deepEqual(problems, []);
  await context.close();
  return shot;
}

function differences(a, b) {
  let differ = 0, drawn = 0, largest = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    let d = 0;
    for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(a.rgb[i + k] - b.rgb[i + k]));
    largest = Math.max(largest, d);
    if (d > 8) differ += 1;
    if (BACKGROUND.some((c, k) => Math.abs(a.rgb[i + k] - c) > 8)) drawn += 1;
  }
  return { differ, drawn, largest };
}

// The text of the page's data (base64), without the viewer around it.
const dataText = (file) => readFileSync(file, "utf8").split('id="zyk-data">')[1].split("</script>")[0];

// Less than half at this size; a third at the default page's (docs/performance.md).
test("the quantised, deflated data is less than half the old", () => {
  const now = dataText(html).length, then = dataText(before_html).length;
  assert.ok(now < then / 2, `${now} characters against ${then}`);
});

for (const [index, colour] of [[0, "Color"], [1, "|Velocity|"], [2, "Density"]]) {
  test(`frame ${index + 1} coloured by ${colour} looks as the float page drew it`, async () => {
    const old = await picture(before_html, index, colour);
    const now = await picture(html, index, colour);
    assert.equal(now.width, old.width);
    const d = differences(old, now);
    // The particles cover thousands of pixels; a few on the edges of dots may differ.
    assert.ok(d.drawn > 5000, `only ${d.drawn} pixels drawn`);
    assert.ok(d.differ <= d.drawn * 0.01, `${d.differ} of ${d.drawn} drawn pixels differ ` +
              `(the largest difference ${d.largest})`);
  });
}
