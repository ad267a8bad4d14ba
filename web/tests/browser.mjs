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
      page.on('pageerror', (e) => errors.push(String(e)));
      page.on('console', (m) => {
        if (m.type() === 'error') errors.push(m.text());
      });
      await page.goto(pathToFileURL(path).href);
      await page.waitForFunction(() => window.tesmora && window.tesmora.version);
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

export async function waitForBatch(page, index, timeout = 60000) {
  await page.waitForFunction((i) => {
    const b = window.tesmora.batches[i];
    return b && b.doneAt !== null;
  }, index, { timeout });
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
