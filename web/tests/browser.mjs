// Debian's Chromium, headless, driven by playwright-core: a new profile in a
// temporary folder for each launch, downloads into a temporary folder, and
// every request the page makes recorded (it may only read itself).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

export const PAGE = process.env.TESMORA_WEB_PAGE;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// How long the page may take for one answer (a picture shown, a card drawn,
// the next card of a set): far beyond its time on a loaded 2-core machine. It
// catches a page that stopped; it does not judge speed (bench/web/ does).
export const ANSWER_MS = 120000;

// Waits until `predicate(arg)` holds in the page; when it does not within
// ANSWER_MS, fails saying what it waited for.
export async function until(page, what, predicate, arg) {
  try {
    await page.waitForFunction(predicate, arg, { timeout: ANSWER_MS });
  } catch (e) {
    if (e.name !== 'TimeoutError') throw e;
    throw new Error(`the page did not show ${what} within ${ANSWER_MS / 1000} s`);
  }
}

export async function launch({ locale = 'en-US' } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tesmora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    // The sandbox needs an unprivileged user; as root (CI) Chromium refuses to start with it.
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync'],
    locale,
    acceptDownloads: true,
    viewport: { width: 1280, height: 860 },
  });
  const outside = [];
  const errors = [];
  context.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) outside.push(request.url());
  });
  context.on('weberror', (e) => errors.push(String(e.error())));
  return {
    context,
    profile,
    outside,
    errors,
    async open(path = PAGE) {
      const page = await context.newPage();
      page.setDefaultTimeout(ANSWER_MS);
      page.on('pageerror', (e) => errors.push(String(e)));
      page.on('console', (m) => {
        if (m.type() === 'error') errors.push(m.text());
      });
      await page.goto(pathToFileURL(path).href);
      await until(page, 'its version (the library loaded)', () => window.tesmora && window.tesmora.version);
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Hands files to one of the page's file inputs and waits until every card of
// that set shows its outcome; returns the page's record of the set.
export async function handIn(page, selector, paths) {
  const before = await page.evaluate(() => window.tesmora.batches.length);
  await page.setInputFiles(selector, paths);
  return waitForBatch(page, before);
}

// Waits until every card of set `index` shows its outcome, for as long as the
// page keeps making them: it fails only when no further card comes within
// ANSWER_MS, so a set of 1000 files on a slow machine has the time it needs.
export async function waitForBatch(page, index) {
  let shown = null;
  for (;;) {
    const now = await page.evaluate((i) => {
      const b = window.tesmora.batches[i];
      return b ? { shown: b.shown, total: b.total, done: b.doneAt !== null } : null;
    }, index);
    if (now?.done) break;
    const at = now ? now.shown : -1;  // -1: the set has not begun
    if (at === shown) {
      throw new Error(`set ${index} of the page: ${now ? `${at} of ${now.total} cards` : 'not begun'}, ` +
        `no further card within ${ANSWER_MS / 1000} s`);
    }
    shown = at;
    // The next card, or the set's end, whichever comes; no answer is judged on the next round.
    await page.waitForFunction(([i, seen]) => {
      const b = window.tesmora.batches[i];
      return b && (b.doneAt !== null || b.shown > seen);
    }, [index, at], { timeout: ANSWER_MS }).catch((e) => {
      if (e.name !== 'TimeoutError') throw e;
    });
  }
  return page.evaluate((i) => window.tesmora.batches[i], index);
}

// What every card says, in grid order.
export function cards(page) {
  return page.$$eval('.card', (els) => els.map((e) => ({
    kind: e.dataset.kind,
    status: e.dataset.status === '' ? null : Number(e.dataset.status),
    name: e.querySelector('.name').textContent,
    meta: e.querySelector('.meta').textContent,
    state: e.querySelector('.state').textContent,
    reasonTitle: e.querySelector('.reason-title')?.textContent ?? null,
    reasonText: e.querySelector('.reason-text')?.textContent ?? null,
  })));
}

// SHA-256 of the RGB bytes a canvas shows, top row first, computed in the page
// (copied onto a 2D canvas of its own first: thumbnails hold an ImageBitmap).
export function canvasRgbDigest(page, selector) {
  return page.$eval(selector, async (shown) => {
    const canvas = document.createElement('canvas');
    canvas.width = shown.width;
    canvas.height = shown.height;
    const context = canvas.getContext('2d');
    context.drawImage(shown, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    const rgb = new Uint8Array((data.length / 4) * 3);
    for (let i = 0, o = 0; i < data.length; i += 4, o += 3) {
      rgb[o] = data[i];
      rgb[o + 1] = data[i + 1];
      rgb[o + 2] = data[i + 2];
    }
    const digest = await crypto.subtle.digest('SHA-256', rgb);
    return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  });
}

// Clicks what starts a download and saves the file into `folder`.
export async function download(page, click, folder) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = join(folder, file.suggestedFilename());
  await file.saveAs(path);
  return path;
}
