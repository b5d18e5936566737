// What the browser tests and the figure scripts share: the built tools, pages made from
// scenes, Debian's Chromium started headless with WebGL 2 on the software renderer, and a
// small PNG decoder for screenshots.
import { execFileSync } from "node:child_process";
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const fixtures = path.join(here, "fixtures");

// The folder of zykhost, the plug-in and zykinfo: ZYK_BIN, else the dev build.
export const binDir = path.resolve(process.env.ZYK_BIN || path.join(here, "../../../build/dev/bin"));

// Runs a built tool; throws with its standard error when it fails.
export function runTool(tool, args) {
  return execFileSync(path.join(binDir, tool), args, { encoding: "utf8", stdio: "pipe" });
}

export function scratchDir() {
  const dir = mkdtempSync(path.join(tmpdir(), "zykinfo-html-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Exports a scene file (or a fountain of `fountain` particles) through zykhost and the
// plug-in, then writes its page with zykinfo --html and `htmlArgs`. Returns both paths.
export function makePage(dir, name, { scene, fountain, object, htmlArgs = [] }) {
  const zyk = path.join(dir, name + ".zyk");
  const html = path.join(dir, name + ".html");
  const source = scene ? ["--scene", scene] : ["--fountain", String(fountain)];
  runTool("zykhost", [...source, "ZYKExporter", zyk, object || "nParticle1"]);
  runTool("zykinfo", ["--html", html, ...htmlArgs, zyk]);
  return { zyk, html };
}

// Debian's Chromium from PATH; never a downloaded browser.
export function chromiumPath() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error("chromium is not on PATH (scripts/install-deps installs it)");
}

// Headless, WebGL 2 through ANGLE on SwiftShader (the CPU renderer): without a GPU, Chromium
// offers WebGL only with these. Playwright adds --no-sandbox itself (needed as root).
export const chromiumArgs = [
  "--use-gl=angle",
  "--use-angle=swiftshader",
  "--enable-unsafe-swiftshader",
  "--ignore-gpu-blocklist",
];

export function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumArgs });
}

// Opens a page and waits until it says it has drawn. Console errors and uncaught exceptions
// are collected in `problems`.
export async function openPage(browser, htmlPath, { width = 1000, height = 600, hasTouch = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, hasTouch });
  const page = await context.newPage();
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error") problems.push("console: " + m.text());
  });
  page.on("pageerror", (e) => problems.push("exception: " + e.message));
  const started = Date.now();
  await page.goto("file://" + htmlPath);
  await page.waitForFunction(() => window.zykViewer && (window.zykViewer.drawn || window.zykViewer.error),
                             null, { timeout: 120000 });
  const elapsed = Date.now() - started;
  const error = await page.evaluate(() => window.zykViewer.error);
  if (error) throw new Error(htmlPath + ": the page did not draw: " + error);
  return { page, context, problems, elapsed };
}

// Waits until the page has drawn a new frame since `frames`, and that frame is on screen.
export async function waitForRedraw(page, frames) {
  await page.waitForFunction((n) => window.zykViewer.frames > n, frames);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

export const frameCount = (page) => page.evaluate(() => window.zykViewer.frames);

// --- PNG (8-bit RGB or RGBA, not interlaced: what Chromium's screenshots are) --------------
export function decodePng(buffer) {
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const chunks = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("latin1", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error("unsupported PNG: depth " + depth + ", colour type " + colour);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      chunks.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rgb = new Uint8Array(width * height * 3);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = new Uint8Array(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; ++x) {
      rgb.set(out.subarray(x * channels, x * channels + 3), (y * width + x) * 3);
    }
    previous = out;
  }
  return {
    width, height, rgb,
    at(x, y) {
      const i = (y * width + x) * 3;
      return [rgb[i], rgb[i + 1], rgb[i + 2]];
    },
  };
}

// The centre and pixel count of the pixels of each colour (within `tolerance` per channel),
// in the picture or in the columns from `left` on.
export function findColours(picture, colours, tolerance = 6, left = 0) {
  const found = colours.map(() => ({ n: 0, x: 0, y: 0 }));
  for (let y = 0; y < picture.height; ++y) {
    for (let x = Math.ceil(left); x < picture.width; ++x) {
      const i = (y * picture.width + x) * 3;
      colours.forEach((c, k) => {
        if (Math.abs(picture.rgb[i] - c[0]) <= tolerance &&
            Math.abs(picture.rgb[i + 1] - c[1]) <= tolerance &&
            Math.abs(picture.rgb[i + 2] - c[2]) <= tolerance) {
          found[k].n += 1;
          found[k].x += x;
          found[k].y += y;
        }
      });
    }
  }
  return found.map((f) => (f.n ? { n: f.n, x: f.x / f.n, y: f.y / f.n } : null));
}

export async function screenshot(page) {
  return decodePng(await page.screenshot());
}
