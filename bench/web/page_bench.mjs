// The page in headless Chromium, measured against the native library and
// against the page as it was (its sources at --before, assembled with today's
// WebAssembly library), in one run:
//   - the page's call around the decode (file bytes in hand to pixels the
//     canvas can take) against the bare WebAssembly decode, now and before;
//   - click to a filled canvas in the viewer against the native decode;
//   - the hostile-size table and 8 files of 40000 x 40000 through the page:
//     time to every card declined, and the renderer's peak memory.
// Medians of interleaved runs. Usage, after `bash scripts/test.sh 76` has
// built everything (from the source root):
//   node bench/web/page_bench.mjs [--before REV] [--runs N]
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';

import { handIn, launch } from '../../web/tests/browser.mjs';
import { hostileFiles, reference, run } from '../../web/tests/native.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) =>
  (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const BEFORE = args.before || '555b9b8';
const RUNS = Number(args.runs || 9);
const SOURCE = process.env.TESMORA_SOURCE || '.';
const PAGE = process.env.TESMORA_WEB_PAGE;
const WASM = join(SOURCE, 'build', 'wasm', 'web', 'wasm', 'tesmora-wasm.js');
const work = mkdtempSync(join(tmpdir(), 'tesmora-web-bench-'));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => x.toFixed(x < 10 ? 2 : 1);

// The page as it was: its sources at BEFORE, assembled by its own assembler.
function pageBefore() {
  const dir = join(work, 'before', 'web');
  for (const sub of ['src', 'tools']) mkdirSync(join(dir, sub), { recursive: true });
  const files = execFileSync('git', ['-C', SOURCE, 'ls-tree', '--name-only', `${BEFORE}:web/src`], { encoding: 'utf8' })
    .trim().split('\n');
  for (const name of [...files.map((f) => `src/${f}`), 'tools/assemble.mjs']) {
    writeFileSync(join(dir, name), execFileSync('git', ['-C', SOURCE, 'show', `${BEFORE}:web/${name}`]));
  }
  cpSync(join(SOURCE, 'web', 'vendor'), join(dir, 'vendor'), { recursive: true });
  const out = join(work, 'before.html');
  execFileSync('node', [join(dir, 'tools', 'assemble.mjs'), '--out', out, '--wasm', WASM, '--version', 'before',
    '--licence', join(SOURCE, 'LICENSE')]);
  return out;
}

// Runs in the page: a worker of the page's own script, with the old API
// beside the new one, timing each way of calling the library on the same bytes.
const BENCH_WORKER = String.raw`
self.onmessage = (event) => measure(event.data).then((times) => self.postMessage(times),
  (e) => self.postMessage({ error: String(e && e.stack || e) }));

async function measure({ bytes, runs }) {
  await ready;
  const old = new OldTesmoraApi(api.m);
  const order = [];
  for (let r = 0; r < runs; r++) order.push('bare', 'now', 'before');
  const times = { bare: [], now: [], before: [] };
  // The bare decode: the bytes and the output already in the module's memory.
  const g = api.open(bytes);
  g.decode(FORMAT_RGBA8);
  const width = g.verdict().width;
  const height = g.verdict().height;
  // Timers in a worker tick in 0.1 ms: a small picture's sample is many calls.
  const repeat = width * height < 1 << 20 ? 25 : 1;
  for (const kind of order) {
    const t0 = performance.now();
    for (let k = 0; k < repeat; k++) {
      if (kind === 'bare') {
        api.m._tesmora_decode(g.data, g.length, 0, FORMAT_RGBA8, 0, 0, g.out, g.outSize, g.info);
      } else if (kind === 'now') {
        const f = api.open(bytes);
        f.decode(FORMAT_RGBA8);
        const bitmap = await drawPixels(f, width, height);
        f.close();
        bitmap.close();
      } else {
        const r = old.decode(bytes, FORMAT_RGBA8);
        if (!r.pixels) throw new Error('the old call gave no pixels');
      }
    }
    times[kind].push((performance.now() - t0) / repeat);
  }
  g.close();
  return times;
}
`;

async function callTimes(page, path, runs) {
  const oldSource = execFileSync('git', ['-C', SOURCE, 'show', `${BEFORE}:web/src/tesmora_api.js`], { encoding: 'utf8' });
  // The old file as an expression: its class, in a scope of its own.
  const oldApi = `const OldTesmoraApi = (() => { const module = undefined; ${oldSource}; return TesmoraApi; })();\n`;
  return page.evaluate(async ({ base64, runs, bench, oldApi }) => {
    const source = document.getElementById('worker-source').textContent.replace(/self\.onmessage = async[\s\S]*$/, '');
    const worker = new Worker(URL.createObjectURL(new Blob([source, oldApi, bench], { type: 'text/javascript' })));
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const result = await new Promise((resolve, reject) => {
      worker.onmessage = (e) => resolve(e.data);
      worker.onerror = (e) => reject(new Error(e.message));
      worker.postMessage({ bytes, runs });
    });
    worker.terminate();
    if (result.error) throw new Error(result.error);
    return result;
  }, { base64: readFileSync(path).toString('base64'), runs, bench: BENCH_WORKER, oldApi });
}

// Click on the card to the canvas filled, as the page records it (lastView.shownMs).
async function clickTimes(page, large, small, runs) {
  await handIn(page, '#open-files', [large, small]);
  await page.click('.card:nth-child(1)');
  const times = [];
  for (let i = 0; i < runs; i++) {
    await page.waitForFunction((n) => window.tesmora.lastView?.name === n, basename(large));
    times.push(await page.evaluate(() => window.tesmora.lastView));
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((n) => window.tesmora.lastView?.name === n, basename(small));
    await page.keyboard.press('ArrowLeft');
  }
  await page.keyboard.press('Escape');
  await page.click('#clear');
  return times;
}

// The renderer processes of a browser profile: resident memory now, in MiB.
function rendererMemory(profile) {
  let rss = 0;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    let cmdline;
    let status;
    try {
      cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      status = readFileSync(`/proc/${pid}/status`, 'utf8');
    } catch (e) {
      continue;
    }
    if (!cmdline.includes(profile) || !cmdline.includes('--type=renderer')) continue;
    rss += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] || 0);
  }
  return { rss: rss / 1024 };
}

// Each set in a page of its own, after a warm-up set (every worker started,
// its module compiled): the renderer's memory before, at its peak while the
// set is read, and how long until its last card.
async function hostile(pagePath, label, sets, warmUp) {
  const browser = await launch();
  const rows = [];
  try {
    for (const [what, paths] of sets) {
      const page = await browser.open(pagePath);
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Performance.enable');
      const heap = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
        .map((m) => [m.name, m.value])).JSHeapUsedSize / 2 ** 20;
      await handIn(page, '#open-files', warmUp);
      await page.click('#clear');
      await new Promise((resolve) => setTimeout(resolve, 500));
      const before = rendererMemory(browser.profile);
      const heapBefore = await heap();
      let peak = before.rss;
      const sampler = setInterval(() => {
        peak = Math.max(peak, rendererMemory(browser.profile).rss);
      }, 5);
      const started = Date.now();
      const batch = await handIn(page, '#open-files', paths);
      const wall = Date.now() - started;
      clearInterval(sampler);
      const kinds = await page.$$eval('.card', (els) => els.map((e) => e.dataset.kind));
      rows.push({ label, what, files: paths.length, declined: kinds.filter((k) => k === 'declined').length,
        pageMs: batch.doneAt - batch.start, wall, heapBefore, heapAfter: await heap(),
        rssBefore: before.rss, rssPeak: peak });
      await page.close();
    }
  } finally {
    await browser.close();
  }
  return rows;
}

async function main() {
  const pictures = join(work, 'pictures');
  mkdirSync(pictures);
  run('tesmora_web_fixtures', ['--bench', pictures]);
  const files = readdirSync(pictures).filter((n) => n.endsWith('.grp')).sort();
  const native = reference(files.map((f) => join(pictures, f)), { timeRuns: 15, verdictOnly: false });
  const before = pageBefore();
  const now = PAGE;
  console.log(`# The page, measured in one run (${new Date().toISOString()}), before = ${BEFORE}\n`);

  // 1. The call around the decode.
  const browser = await launch();
  try {
    const page = await browser.open(now);
    console.log('| picture | native decode ms | bare wasm ms | call now ms | now / bare | call before ms | before / bare |');
    console.log('|---|---:|---:|---:|---:|---:|---:|');
    for (const f of files) {
      const path = join(pictures, f);
      const runs = f.includes('4096') ? RUNS : RUNS * 3;
      const t = await callTimes(page, path, runs);
      const [bare, callNow, callBefore] = [median(t.bare), median(t.now), median(t.before)];
      console.log(`| ${f.replace('.grp', '')} | ${ms(native.get(path).decode_ms)} | ${ms(bare)} | ${ms(callNow)} | ` +
        `${(callNow / bare).toFixed(2)} | ${ms(callBefore)} | ${(callBefore / bare).toFixed(2)} |`);
    }
    await page.close();
  } finally {
    await browser.close();
  }

  // 2. Click to canvas, the pages interleaved, one browser each.
  const small = join(pictures, 'anime-640x480.grp');
  const pages = { now: await launch(), before: await launch() };
  console.log('\n| picture | native decode ms | click to canvas now ms | now / native | ' +
    'of which: read file / copy in and judge / decode / draw / page thread ms | before ms | before / native |');
  console.log('|---|---:|---:|---:|---:|---:|---:|');
  try {
    const opened = {};
    for (const [label, b] of Object.entries(pages)) opened[label] = await b.open(label === 'now' ? now : before);
    for (const f of files.filter((n) => n.includes('4096'))) {
      const path = join(pictures, f);
      const times = { now: [], before: [] };
      for (let round = 0; round < 3; round++) {
        for (const label of round % 2 ? ['before', 'now'] : ['now', 'before']) {
          times[label].push(...await clickTimes(opened[label], path, small, Math.ceil(RUNS / 3)));
        }
      }
      const n = native.get(path).decode_ms;
      const [tn, tb] = [median(times.now.map((v) => v.shownMs)), median(times.before.map((v) => v.shownMs))];
      const part = (key) => ms(median(times.now.map((v) => v.timing[key])));
      const rest = ms(median(times.now.map((v) => v.shownMs - v.callMs)));
      console.log(`| ${f.replace('.grp', '')} | ${ms(n)} | ${ms(tn)} | ${(tn / n).toFixed(2)} | ${part('read')} / ` +
        `${part('open')} / ${part('decode')} / ${part('draw')} / ${rest} | ${ms(tb)} | ${(tb / n).toFixed(2)} |`);
    }
  } finally {
    for (const b of Object.values(pages)) await b.close();
  }

  // 3. Hostile files, each set in a fresh browser so that its peak is its own.
  const hostileDir = join(work, 'hostile');
  mkdirSync(hostileDir);
  const table = hostileFiles(hostileDir);
  const eight = [];
  for (let k = 1; k <= 8; k++) {
    const path = join(hostileDir, `40000x40000-${k}.grp`);
    copyFileSync(join(hostileDir, '40000x40000.grp'), path);
    eight.push(path);
  }
  const sets = [['8 files of 40000 x 40000', eight], ['the hostile-size table (8 GRP files)', table.map((f) => f.path)]];
  const warmUp = [];
  for (let k = 0; k < 8; k++) {
    warmUp.push(join(hostileDir, `text-${k}.grp`));
    writeFileSync(warmUp[k], `not a picture ${k}`);
  }
  const rows = [...await hostile(now, 'now', sets, warmUp), ...await hostile(before, 'before', sets, warmUp)];
  console.log('\n| page | files | declined | to the last card, page ms | wall ms | main JS heap MiB before / after | ' +
    'renderer RSS MiB before / peak (peak − before) |');
  console.log('|---|---|---:|---:|---:|---:|---:|');
  for (const r of rows) {
    console.log(`| ${r.label} | ${r.what} | ${r.declined} of ${r.files} | ${r.pageMs.toFixed(0)} | ${r.wall} | ` +
      `${r.heapBefore.toFixed(1)} / ${r.heapAfter.toFixed(1)} | ${r.rssBefore.toFixed(0)} / ${r.rssPeak.toFixed(0)} ` +
      `(${(r.rssPeak - r.rssBefore).toFixed(0)}) |`);
  }
}

try {
  await main();
} finally {
  rmSync(work, { recursive: true, force: true });
}
