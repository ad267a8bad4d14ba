// Every file of the hostile table through the page's viewer, as a user meets
// it, against a 16 x 16 picture through the same steps, in one run: in
// headless Chromium over DevTools, a fresh browser for each file (so that its
// renderer's peak is its own), the file handed to the page's picker, its card
// awaited, then the card clicked and the viewer's answer awaited (the page's
// own record, window.tesmora.lastView; a card the page declines to open
// leaves the viewer closed, and that is the outcome).
//
// Memory is the peak resident set (VmHWM) of the renderer process that holds
// the page and its workers (their WebAssembly memories and canvases live
// there): the renderer with DedicatedWorker threads among the processes
// DevTools' SystemInfo.getProcessInfo lists. Its peak is reset
// (/proc/PID/clear_refs, 5) once the page is ready, read and reset again when
// the card is shown, read when the viewer has answered: each step's figure is
// its peak over the resident set it began with. Times are the page's own:
// hand-in to the card (its set's doneAt - start), click to the viewer's
// answer (lastView.shownMs). Besides the table (testing/hostile.h), as
// bench/doors/hostile.sh has them: two 2 GiB sparse GRP files behind a valid
// head (32768 x 32768 above the pixel limit, 13377 x 13377 within it), handed
// in by path as any file, and a FIFO with no writer. A benchmark: it prints,
// and asserts nothing. Usage, after `bash scripts/test.sh 76` (from the
// source root, TESMORA_WEB_PAGE and TESMORA_BIN as that stage sets them):
//   node bench/web/hostile_viewer.mjs [--runs N] [--only SUBSTRING] [--deadline MS]
// (--runs: runs of each file, medians; the baseline at least 3; --deadline:
// the most one step may take, 60000 ms). It builds tesmora_py_reference in
// build/native for the baseline picture and the sparse files' heads.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import { launch } from '../../web/tests/browser.mjs';
import { run } from '../../web/tests/native.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) =>
  (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const RUNS = Number(args.runs || 1);
const BASELINE_RUNS = Math.max(3, RUNS);
const SOURCE = process.env.TESMORA_SOURCE || '.';
const BUILD = join(SOURCE, 'build', 'native');
// How long one step (the card, the viewer's answer) may take before the row
// says so and the next file begins.
const STEP_MS = Number(args.deadline || 60000);
const work = mkdtempSync(join(tmpdir(), 'tesmora-viewer-bench-'));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const signed = (x, digits) => {
  const text = x.toFixed(digits);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1).replace(/^/, '+') : `${x >= 0 ? '+' : ''}${text}`;
};

function kib(pid, field) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(new RegExp(`${field}:\\s+(\\d+)`).exec(status)[1]);
}

// Starts a new peak at the resident set now, and returns that set (KiB).
// Where the peak cannot be reset (a renderer this user may not write to),
// the figures are its peak since it started: the run says so.
let peaksReset = true;
function resetPeak(pid) {
  try {
    writeFileSync(`/proc/${pid}/clear_refs`, '5');
  } catch (e) {
    peaksReset = false;
  }
  return kib(pid, 'VmRSS');
}

// The renderer that holds the page (the one running its workers) and the GPU process.
async function processes(browser) {
  const cdp = await browser.context.browser().newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  const holders = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id).filter((pid) => {
    try {
      return readdirSync(`/proc/${pid}/task`).some((t) =>
        readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').startsWith('DedicatedWorker'));
    } catch (e) {
      return false;
    }
  });
  if (holders.length !== 1) throw new Error(`${holders.length} renderers run workers, not one`);
  return { pid: holders[0], gpu: processInfo.find((p) => p.type === 'GPU')?.id ?? null };
}

// A promise that fails with `what` after STEP_MS; the race's loser is left to the browser's end.
function deadline(promise, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`no ${what} within ${STEP_MS / 1000} s`)), STEP_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function cardOf(page, before) {
  for (;;) {
    const batch = await page.evaluate((i) => window.tesmora.batches[i] ?? null, before);
    if (batch && batch.doneAt !== null) return batch;
    await page.waitForFunction((i) => window.tesmora.batches[i]?.doneAt != null, before, { timeout: STEP_MS });
  }
}

// One file through the page in a browser of its own.
async function measure(path) {
  const browser = await launch();
  const row = { file: basename(path) };
  try {
    const page = await browser.open();
    page.setDefaultTimeout(STEP_MS);
    // Every worker of the page with its module ready, so that none starts during the steps.
    await page.evaluate(() => Promise.all(pool.workers.map((w, i) => pool.call('version', {}, { worker: i }))));
    const { pid, gpu } = await processes(browser);
    row.rendererBefore = kib(pid, 'VmRSS') / 1024;

    let base = resetPeak(pid);
    const before = await page.evaluate(() => window.tesmora.batches.length);
    try {
      await deadline(page.setInputFiles('#open-files', path), 'hand-in');
      const batch = await deadline(cardOf(page, before), 'card');
      row.cardMs = batch.doneAt - batch.start;
      row.cardMiB = (kib(pid, 'VmHWM') - base) / 1024;
    } catch (e) {
      row.cardMiB = (kib(pid, 'VmHWM') - base) / 1024;
      row.outcome = e.message.split('\n')[0];
      return row;
    }
    row.card = await page.$eval('.card', (c) => c.dataset.kind);

    base = resetPeak(pid);
    const gpuBase = gpu ? resetPeak(gpu) : 0;
    await page.click('.card');
    if (!(await page.$eval('#viewer', (d) => d.open))) {
      row.outcome = `card ${row.card}, the viewer not opened`;
      return row;
    }
    try {
      await deadline(page.waitForFunction((n) => window.tesmora.lastView?.name === n, row.file, { timeout: STEP_MS }),
        'answer of the viewer');
    } catch (e) {
      row.viewMiB = (kib(pid, 'VmHWM') - base) / 1024;
      row.outcome = `card ${row.card}, ${e.message.split('\n')[0]}`;
      return row;
    }
    row.viewMiB = (kib(pid, 'VmHWM') - base) / 1024;
    if (gpu) row.gpuMiB = (kib(gpu, 'VmHWM') - gpuBase) / 1024;
    const view = await page.evaluate(() => ({
      shownMs: window.tesmora.lastView.shownMs,
      canvas: !document.getElementById('picture').hidden,
      width: document.getElementById('picture').width,
      height: document.getElementById('picture').height,
      reason: document.querySelector('#viewer-reason .reason-title')?.textContent ?? '',
    }));
    row.viewMs = view.shownMs;
    row.outcome = `card ${row.card}, ` +
      (view.canvas ? `shown ${view.width} x ${view.height}` : `viewer: ${view.reason.slice(0, 60)}`);
    return row;
  } finally {
    await browser.close();
  }
}

// The rows of one file over its runs: the median of each figure.
function combine(rows) {
  const m = (key) => (rows.every((r) => r[key] !== undefined) ? median(rows.map((r) => r[key])) : undefined);
  const outcomes = [...new Set(rows.map((r) => r.outcome))];
  return { file: rows[0].file, outcome: outcomes.join(' / '), cardMiB: m('cardMiB'), cardMs: m('cardMs'),
    viewMiB: m('viewMiB'), viewMs: m('viewMs'), gpuMiB: m('gpuMiB'), rendererBefore: m('rendererBefore') };
}

async function main() {
  const loadAtStart = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  const hostile = join(work, 'hostile');
  mkdirSync(hostile);
  run('tesmora_make_hostile', [hostile]);
  execFileSync('cmake', ['--build', BUILD, '--target', 'tesmora_py_reference', '-j', '4'], { stdio: 'ignore' });
  const reference = join(BUILD, 'python', 'tesmora_py_reference');
  const base = join(work, 'base.grp');
  execFileSync(reference, ['synth', 'random', '16', '16', '1', base]);
  for (const size of [32768, 13377]) {
    const path = join(hostile, `sparse-2gib-${size}x${size}.grp`);
    execFileSync(reference, ['head-only', String(size), String(size), path]);
    truncateSync(path, 2 ** 31);
    // Read once: the first reader of a fresh sparse file pays for the page cache's zero pages.
    execFileSync('cat', [path], { stdio: ['ignore', 'ignore', 'inherit'] });
  }
  execFileSync('mkfifo', [join(hostile, 'fifo.grp')]);
  let files = readdirSync(hostile).sort().map((f) => join(hostile, f));
  if (args.only) files = files.filter((f) => basename(f).includes(args.only));

  // The baseline at the start, the middle and the end of the run.
  const baseRows = [];
  const baseAt = new Set([0, files.length >> 1, files.length]);
  const rows = [];
  for (let i = 0; i <= files.length; i++) {
    if (baseAt.has(i)) {
      for (let r = 0; r < Math.ceil(BASELINE_RUNS / baseAt.size); r++) baseRows.push(await measure(base));
    }
    if (i === files.length) break;
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await measure(files[i]));
    rows.push(combine(runs));
    process.stderr.write(`${rows.at(-1).file}: ${rows.at(-1).outcome}\n`);
  }
  const b = combine(baseRows);
  const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log('# The page\'s viewer on the hostile table, over a 16 x 16 picture, one run ' +
    `(${new Date().toISOString()})\n`);
  console.log(`Baseline (16 x 16, ${baseRows.length} runs, medians): card ${b.cardMiB.toFixed(1)} MiB ` +
    `${b.cardMs.toFixed(0)} ms, viewer ${b.viewMiB.toFixed(1)} MiB ${b.viewMs.toFixed(0)} ms ` +
    `(each over the renderer's resident set at its start: ${b.rendererBefore.toFixed(0)} MiB; ` +
    `the GPU process meanwhile ${b.gpuMiB === undefined ? '–' : `${b.gpuMiB.toFixed(1)} MiB`}); ` +
    `its runs: viewer ${baseRows.map((r) => `${r.viewMiB.toFixed(1)} MiB ${r.viewMs.toFixed(0)} ms`).join(', ')}. ` +
    `Load average at the start: ${loadAtStart}, at the end: ${load}.` +
    (peaksReset ? '\n' : ' The peaks could not be reset (clear_refs): each is the renderer\'s since its start.\n'));
  console.log('| file | outcome | card +MiB | card +ms | viewer +MiB | viewer +ms | viewer, GPU process +MiB |');
  console.log('|---|---|---:|---:|---:|---:|---:|');
  const over = (x, y, digits) => (x === undefined ? '–' : signed(x - y, digits));
  for (const r of rows) {
    console.log(`| ${r.file} | ${r.outcome.replace(/\|/g, '/')} | ${over(r.cardMiB, b.cardMiB, 1)} | ` +
      `${over(r.cardMs, b.cardMs, 0)} | ${over(r.viewMiB, b.viewMiB, 1)} | ${over(r.viewMs, b.viewMs, 0)} | ` +
      `${over(r.gpuMiB, b.gpuMiB, 1)} |`);
  }
}

try {
  await main();
} finally {
  rmSync(work, { recursive: true, force: true });
}
