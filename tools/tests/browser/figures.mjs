// Not a test: figures for the README and for reviews of zykinfo --html.
//   node figures.mjs screenshot OUT.png   a picture of the page for a fountain of particles
//   node figures.mjs timing N...          page size and time to first picture for N particles
import { statSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import { launchBrowser, makePage, openPage, scratchDir, waitForRedraw, frameCount } from "./support.mjs";

const [what, ...args] = process.argv.slice(2);
const scratch = scratchDir();
const browser = await launchBrowser();
try {
  if (what === "screenshot") {
    const { html } = makePage(scratch.dir, "fountain", { fountain: 20000 });
    const { page } = await openPage(browser, html, { width: 800, height: 450 });
    // Turn the view a little, so that the picture shows depth, and frame it again.
    let frames = await frameCount(page);
    await page.mouse.move(600, 200);
    await page.mouse.down();
    await page.mouse.move(640, 230, { steps: 4 });
    await page.mouse.up();
    await page.mouse.move(790, 440);
    await waitForRedraw(page, frames);
    frames = await frameCount(page);
    await page.keyboard.press("f");
    await waitForRedraw(page, frames);
    frames = await frameCount(page);
    await page.selectOption("#colour-by", { label: "Density" });
    await waitForRedraw(page, frames);
    await writeFile(args[0], await page.screenshot());
    console.log(args[0] + ": " + statSync(args[0]).size + " bytes");
  } else if (what === "timing") {
    for (const n of args) {
      const started = Date.now();
      const { html } = makePage(scratch.dir, "fountain-" + n, { fountain: Number(n) });
      const written = Date.now() - started;
      const times = [];
      let redraw = 0;
      for (let run = 0; run < 3; ++run) {
        const { context, elapsed, page } = await openPage(browser, html);
        const inPage = await page.evaluate(() => window.zykViewer.firstPictureMs);
        times.push(`${elapsed} ms (page's clock ${Math.round(inPage)} ms)`);
        // Orbiting: ten drag steps, each waited for until its frame is drawn.
        const steps = 10;
        await page.mouse.move(500, 300);
        await page.mouse.down();
        const began = Date.now();
        for (let i = 1; i <= steps; ++i) {
          const frames = await frameCount(page);
          await page.mouse.move(500 + 10 * i, 300);
          await waitForRedraw(page, frames);
        }
        redraw = Math.max(redraw, (Date.now() - began) / steps);
        await page.mouse.up();
        await context.close();
      }
      const size = statSync(html).size;
      console.log(`${n} particles: page ${(size / 1e6).toFixed(1)} MB (${size} bytes), ` +
                  `export and --html ${written} ms; first picture: ${times.join(", ")}; ` +
                  `orbit step drawn in ${Math.round(redraw)} ms at most`);
    }
  } else {
    throw new Error("usage: node figures.mjs screenshot OUT.png | timing N...");
  }
} finally {
  await browser.close();
  scratch.remove();
}
