// The page: files in (picker, folder, drop), a grid of cards, the viewer,
// saving and packing. Every GRP verdict and pixel comes from the worker,
// that is from the library; this thread only draws what it is given.
'use strict';

const THUMB_SIZE = 128;
// The bytes of the pictures last read, kept for the viewer so that opening one
// reads no file: at most this much in all, and no file larger than half of it
// (a 4096 x 4096 picture of noise takes 19 MB).
const BYTES_KEPT = 64 << 20;
const CARDS_A_FRAME = 100;
const $ = (id) => document.getElementById(id);

const state = {
  items: [],         // every card, in the order the files came
  batches: [],       // { start, total, shown, firstAt, doneAt } for each set of files handed in
  counts: { total: 0, shown: 0, pictures: 0, declined: 0 }, // every card since the last Clear
  statuses: null,    // the library's status names, by number, once a worker has told them
  kept: new Map(),   // item -> its file's bytes, oldest first, BYTES_KEPT at most
  keptBytes: 0,
  viewer: null,      // { item, token, result } while the viewer is open
  zoom: { fit: true, scale: 1 },
  pendingCards: [],  // items whose card is not in the grid yet
  toFill: new Set(), // items whose card shows less than they know
  statusQueued: false,
  cardsQueued: false,
  fillQueued: false,
  zipping: false,
  version: null,     // the library's, once a worker has told it
  lastView: null,    // { name, decodeMs, shownMs, at } of the last file shown in the viewer
};

const pool = new WorkerPool($('worker-source').textContent,
  Math.max(2, Math.min(4, (navigator.hardwareConcurrency || 2) - 1)), 4);

// ---- language -------------------------------------------------------------

function storedLanguage() {
  try {
    return localStorage.getItem('tesmora.language');
  } catch (e) {
    return null;
  }
}

function setLanguage(lang, remember) {
  language = lang;
  document.documentElement.lang = lang;
  document.title = t('title');
  for (const el of document.querySelectorAll('[data-i18n]')) el.textContent = t(el.dataset.i18n);
  for (const el of document.querySelectorAll('[data-i18n-title]')) {
    el.title = t(el.dataset.i18nTitle);
    // A button that shows only a sign is named by its title.
    if (el.hasAttribute('aria-label')) el.setAttribute('aria-label', el.title);
  }
  $('language').lang = lang === 'ja' ? 'en' : 'ja';
  for (const item of state.items) if (item.card) fillCard(item);
  if (state.viewer) renderViewerText();
  if (state.version) $('version').textContent = t('version', { version: state.version });
  showStatus();
  if (remember) {
    try {
      localStorage.setItem('tesmora.language', lang);
    } catch (e) {
      // A page opened from a file may have no storage; the choice then lasts until it closes.
    }
  }
}

// ---- files in ---------------------------------------------------------------

// Directory entries are read in batches until one comes back empty.
async function walkDirectory(dir, out) {
  const reader = dir.createReader();
  for (;;) {
    const entries = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (entries.length === 0) return;
    for (const entry of entries) {
      if (entry.isDirectory) await walkDirectory(entry, out);
      else out.push({ file: await new Promise((resolve, reject) => entry.file(resolve, reject)),
        path: entry.fullPath.replace(/^\//, ''), fromFolder: true });
    }
  }
}

async function filesFromDrop(transfer) {
  // Entries and files must be taken before the first await: the drop data goes away after it.
  const dropped = [...transfer.items].filter((i) => i.kind === 'file')
    .map((i) => ({ entry: i.webkitGetAsEntry ? i.webkitGetAsEntry() : null, file: i.getAsFile() }));
  const out = [];
  for (const { entry, file } of dropped) {
    if (entry && entry.isDirectory) await walkDirectory(entry, out);
    else if (file) out.push({ file, path: file.name, fromFolder: false });
  }
  return out;
}

function filesFromInput(input) {
  const list = [...input.files].map((file) => ({ file, path: file.webkitRelativePath || file.name,
    fromFolder: Boolean(file.webkitRelativePath) }));
  input.value = '';
  return list;
}

// Folders give their GRP files (any case); files picked or dropped one by one
// are all tried, PNG and BMP pictures are packed. Files handed in together are one set.
function addFiles(list, { pack = false } = {}) {
  const taken = [];
  for (const f of list) {
    if (pack || (!f.fromFolder && /\.(png|bmp)$/i.test(f.file.name))) taken.push({ ...f, pack: true });
    else if (!f.fromFolder || /\.grp$/i.test(f.file.name)) taken.push(f);
  }
  if (!taken.length) return;
  const batch = newBatch(taken.length);
  for (const f of taken) {
    if (f.pack) packPng(f, batch);
    else addPicture(f, batch);
  }
  showStatus();
}

// ---- grid ---------------------------------------------------------------------

function newBatch(total) {
  const batch = { start: performance.now(), total, shown: 0, firstAt: null, doneAt: null, pictures: 0, declined: 0 };
  state.batches.push(batch);
  return batch;
}

function newItem(entry, batch, extra = {}) {
  // No file.size here: for a file from a folder it costs a disk look-up on this thread.
  const item = { file: entry.file, path: entry.path, name: entry.path.split('/').pop(), size: entry.size,
    result: null, card: null, removed: false, packed: null, packing: false, refused: null, batch, ...extra };
  state.items.push(item);
  state.counts.total++;
  state.pendingCards.push(item);
  scheduleCards();
  return item;
}

function addPicture(entry, batch) {
  thumbnail(newItem(entry, batch));
}

function thumbnail(item) {
  pool.call('thumb', { file: item.file, max: THUMB_SIZE, keep: BYTES_KEPT / 2 })
    .then((result) => {
      keepBytes(item, result.bytes);
      result.bytes = null;
      settle(item, result);
    })
    .catch((e) => settle(item, { status: -1, failure: e.message }));
}

function keepBytes(item, bytes) {
  if (!bytes || item.removed) return;
  dropBytes(item);
  state.kept.set(item, bytes);
  state.keptBytes += bytes.length;
  for (const [old, b] of state.kept) {
    if (state.keptBytes <= BYTES_KEPT) break;
    state.kept.delete(old);
    state.keptBytes -= b.length;
  }
}

// The kept bytes of an item, no longer kept (they go to a worker, or away).
function dropBytes(item) {
  const bytes = state.kept.get(item);
  if (!bytes) return null;
  state.kept.delete(item);
  state.keptBytes -= bytes.length;
  return bytes;
}

function settle(item, result) {
  if (item.removed) return;
  item.result = result;
  if (item.card) queueFill(item);
}

// A card counts as shown once its outcome is in the grid: in its set, and in
// the page's counts of everything shown.
function countShown(item, declined) {
  if (item.counted) return;
  item.counted = true;
  const counts = state.counts;
  counts.shown++;
  if (declined) counts.declined++;
  else counts.pictures++;
  const batch = item.batch;
  if (batch) {
    batch.shown++;
    if (declined) batch.declined++;
    else batch.pictures++;
    if (batch.firstAt === null) batch.firstAt = performance.now();
    if (batch.shown === batch.total) batch.doneAt = performance.now();
  }
  showStatus();
}

// Cards are filled once a frame, all that arrived since, in one go.
function queueFill(item) {
  state.toFill.add(item);
  if (state.fillQueued) return;
  state.fillQueued = true;
  requestAnimationFrame(() => {
    state.fillQueued = false;
    for (const i of state.toFill) if (!i.removed) fillCard(i);
    state.toFill.clear();
  });
}

function scheduleCards() {
  if (state.cardsQueued) return;
  state.cardsQueued = true;
  requestAnimationFrame(() => {
    state.cardsQueued = false;
    const grid = $('grid');
    const fragment = document.createDocumentFragment();
    for (const item of state.pendingCards.splice(0, CARDS_A_FRAME)) {
      if (!item.removed) fragment.appendChild(buildCard(item));
    }
    grid.appendChild(fragment);
    $('hint').hidden = state.items.length > 0;
    if (state.pendingCards.length) scheduleCards();
  });
}

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

// Why a file shows no picture: { title, text }, or null when it does.
function reasonOf(result) {
  if (!result) return null;
  if (result.failure) return { title: t('page-error', { text: result.failure }), text: '' };
  if (result.memory) return { title: t('page-memory', { width: result.width, height: result.height }), text: '' };
  if (result.status !== 0) return { title: sentence(result.titles), text: sentence(result.texts) };
  return null;
}

// Why a picture was not packed: the page's words for what its readers refused,
// or the library's sentence with the page's hint.
function refusalOf(item) {
  const refused = item.refused;
  if (refused.code) return { title: t('pack-refused'), text: t(refused.code, { name: item.name, ...refused.params }) };
  const hint = { ERR_COLOURS: 'pack-hint-colours', ERR_TRANSPARENT: 'pack-hint-transparent' }[refused.name];
  const text = t('pack-library', { name: item.name, text: sentence(refused.texts) });
  return { title: t('pack-refused'), text: hint ? `${text} ${t(hint)}` : text };
}

// A card's parts are made once; fillCard sets what they say, again whenever
// the outcome arrives or the language changes.
function buildCard(item) {
  const card = document.createElement('article');
  card.tabIndex = 0;
  card.title = item.path;
  item.card = card;
  item.parts = { thumb: element('div', 'thumb'), name: element('div', 'name', item.path), meta: element('div', 'meta'),
    state: element('div', 'state') };
  card.append(item.parts.thumb, item.parts.name, item.parts.meta, item.parts.state);
  card.addEventListener('click', (e) => {
    if (e.target.tagName !== 'BUTTON') openViewer(item);
  });
  card.addEventListener('keydown', (e) => {
    if ((e.key === 'Enter' || e.key === ' ') && e.target === card) {
      e.preventDefault();
      openViewer(item);
    }
  });
  fillCard(item);
  return card;
}

function fillCard(item) {
  const { card, parts } = item;
  const r = item.result;
  const reason = item.refused ? refusalOf(item) : reasonOf(r);
  const kind = item.refused ? 'refused' : !r ? 'pending' : reason ? 'declined' : r.complete ? 'picture' : 'cut';
  card.className = `card ${kind}`;
  card.title = item.path;
  parts.name.textContent = item.path;
  if (item.packed && !parts.save) {
    parts.save = element('button', 'save-grp');
    parts.save.type = 'button';
    parts.save.addEventListener('click', () => saveBlob(item.file, item.name));
    card.append(parts.save);
  }
  card.dataset.status = r ? String(r.status) : '';
  card.dataset.kind = kind;
  if (reason) {
    if (!parts.reasonTitle) {
      parts.reasonTitle = element('span', 'reason-title');
      parts.reasonText = element('span', 'reason-text');
      parts.thumb.replaceChildren(parts.reasonTitle, parts.reasonText);
    }
    parts.reasonTitle.textContent = reason.title;
    parts.reasonText.textContent = reason.text;
  } else if (r && r.thumb && !parts.canvas) {
    parts.canvas = drawThumbnail(r.thumb);
    r.thumb = null;
    parts.thumb.replaceChildren(parts.canvas);
  }
  const size = r && r.size !== undefined ? r.size : item.size;
  const meta = size === undefined ? [] : [formatBytes(size)];
  if (r && !reason) meta.push(`${r.width} × ${r.height}`);
  parts.meta.textContent = meta.join(' · ');
  let line = '';
  if (item.packed) {
    line = t('packed-from', { name: item.packed.from, colours: item.packed.colours, kind: t(`kind-${item.packed.kind}`) });
    if (item.packed.transparent) line += ` · ${t('flattened', { pixels: item.packed.transparent, colour: item.packed.background })}`;
  } else if (!r && !item.refused) {
    line = t('pending');
  } else if (r && !reason && !r.complete) {
    line = t('cut');
  }
  parts.state.textContent = line;
  parts.state.title = r && !reason && !r.complete ? `${t('cut-title')} ${sentence(r.texts)}` : '';
  if (parts.save) parts.save.textContent = t('save-grp');
  if (r || item.refused) countShown(item, Boolean(reason));
}

function drawThumbnail(thumb) {
  const canvas = document.createElement('canvas');
  const { width, height } = thumb;
  canvas.width = width;
  canvas.height = height;
  // Small pictures are drawn larger, pixel for pixel.
  const scale = Math.max(1, Math.floor(THUMB_SIZE / Math.max(width, height)));
  canvas.style.width = `${width * scale}px`;
  canvas.style.height = `${height * scale}px`;
  // The bitmap is handed over: its size reads 0 from here on.
  canvas.getContext('bitmaprenderer').transferFromImageBitmap(thumb);
  return canvas;
}

function showStatus() {
  if (state.statusQueued) return;
  state.statusQueued = true;
  requestAnimationFrame(() => {
    state.statusQueued = false;
    const counts = state.counts;
    if (!counts.total || state.zipping) return;
    const row = $('progress-row');
    if (counts.shown < counts.total) {
      row.hidden = false;
      $('progress').value = counts.shown / counts.total;
      $('progress-text').textContent = t('reading', { done: counts.shown, total: counts.total });
      $('status').textContent = '';
    } else {
      row.hidden = true;
      $('status').textContent = t('done', counts);
    }
  });
}

function clearAll() {
  pool.cancelQueued('cleared');
  if (state.viewer) $('viewer').close();
  for (const item of state.items) item.removed = true;
  state.items = [];
  state.kept.clear();
  state.keptBytes = 0;
  state.pendingCards = [];
  state.batches = [];
  state.counts = { total: 0, shown: 0, pictures: 0, declined: 0 };
  $('grid').replaceChildren();
  $('hint').hidden = false;
  $('status').textContent = '';
  $('progress-row').hidden = true;
}

// ---- viewer -------------------------------------------------------------------

function viewable() {
  return state.items.filter((i) => !i.refused && !i.packing);
}

function openViewer(item) {
  if (item.refused || item.packing) return;
  const dialog = $('viewer');
  if (!dialog.open) dialog.showModal();
  showInViewer(item);
}

async function showInViewer(item) {
  const token = {};
  state.viewer = { item, token, result: null };
  renderViewerText();
  const canvas = $('picture');
  canvas.hidden = true;
  $('viewer-reason').hidden = true;
  $('swatches').classList.add('empty');
  const asked = performance.now();
  let result;
  try {
    // One worker draws every picture the viewer shows: its canvases stay warm.
    const bytes = dropBytes(item);
    result = await pool.call('view', { file: item.file, bytes }, { urgent: true, worker: 0,
      transfer: bytes ? [bytes.buffer] : [] });
    keepBytes(item, result.bytes);
    result.bytes = null;
  } catch (e) {
    result = { status: -1, failure: e.message };
  }
  if (!state.viewer || state.viewer.token !== token) return;
  state.viewer.result = result;
  if (!reasonOf(result) && result.bitmap) {
    // The worker's bitmap is handed to the canvas as it is: no copy on this thread.
    canvas.width = result.width;
    canvas.height = result.height;
    canvas.getContext('bitmaprenderer').transferFromImageBitmap(result.bitmap);
    result.bitmap = null;
    canvas.hidden = false;
    applyZoom();
  }
  const reason = reasonOf(result);
  if (canvas.hidden) {
    const box = $('viewer-reason');
    box.replaceChildren(element('p', 'reason-title', reason ? reason.title : ''),
      element('p', 'reason-text', reason ? reason.text : sentence(result.texts)));
    box.hidden = false;
  }
  if (result.palette && !reason) showPalette(result.palette);
  state.lastView = { name: item.path, decodeMs: result.decodeMs, callMs: result.callMs, timing: result.timing,
    shownMs: performance.now() - asked, at: performance.now() };
  renderViewerText();
}

function renderViewerText() {
  const { item, result } = state.viewer;
  const list = viewable();
  $('viewer-name').textContent = item.path;
  $('viewer-position').textContent = t('position', { index: list.indexOf(item) + 1, total: list.length });
  let text = '';
  if (result && !reasonOf(result)) {
    text = sentence(result.texts);
    if (result.decodeMs !== undefined) text += ` · ${t('decoded-in', { ms: Number(result.decodeMs.toFixed(1)) })}`;
  }
  $('viewer-text').textContent = text;
  $('viewer-text').classList.toggle('cut', Boolean(result && !result.complete));
  $('zoom-level').textContent = `${Math.round(state.zoom.scale * 100)}%`;
  $('save-png').disabled = !result || Boolean(reasonOf(result));
}

function step(delta) {
  if (!state.viewer) return;
  const list = viewable();
  const at = list.indexOf(state.viewer.item);
  const next = list[Math.min(list.length - 1, Math.max(0, at + delta))];
  if (next && next !== state.viewer.item) showInViewer(next);
}

const ZOOM_STEPS = [1 / 16, 1 / 8, 1 / 4, 1 / 3, 1 / 2, 2 / 3, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32];

function applyZoom() {
  const canvas = $('picture');
  const stage = $('stage');
  if (state.zoom.fit) {
    state.zoom.scale = Math.min((stage.clientWidth - 16) / canvas.width, (stage.clientHeight - 16) / canvas.height);
    if (state.zoom.scale > 1) state.zoom.scale = Math.floor(state.zoom.scale);
  }
  canvas.style.width = `${canvas.width * state.zoom.scale}px`;
  canvas.style.height = `${canvas.height * state.zoom.scale}px`;
  $('zoom-level').textContent = `${Math.round(state.zoom.scale * 100)}%`;
}

function zoomBy(direction) {
  const s = state.zoom.scale;
  const next = direction > 0 ? ZOOM_STEPS.find((z) => z > s * 1.001) : [...ZOOM_STEPS].reverse().find((z) => z < s / 1.001);
  state.zoom = { fit: false, scale: next ?? s };
  applyZoom();
}

function setZoom(fit) {
  state.zoom = { fit, scale: 1 };
  applyZoom();
}

function showPalette(palette) {
  const swatches = $('swatches');
  if (swatches.children.length !== 256) {
    for (let i = 0; i < 256; i++) {
      const swatch = document.createElement('div');
      swatch.dataset.index = String(i);
      swatches.appendChild(swatch);
    }
  }
  for (let i = 0; i < 256; i++) {
    const hex = `#${[...palette.subarray(3 * i, 3 * i + 3)].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
    const swatch = swatches.children[i];
    swatch.style.background = hex;
    swatch.title = t('swatch', { index: i, hex });
  }
  swatches.classList.remove('empty');
}

function pickSwatch(event) {
  const index = event.target.dataset.index;
  if (index === undefined) return;
  for (const s of $('swatches').querySelectorAll('.selected')) s.classList.remove('selected');
  event.target.classList.add('selected');
  $('swatch-info').textContent = event.target.title;
}

// ---- saving and packing ---------------------------------------------------------

function saveBlob(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

function pngName(name) {
  return `${name.replace(/\.grp$/i, '')}.png`;
}

async function saveViewedPng() {
  if (!state.viewer) return;
  const { item } = state.viewer;
  try {
    const result = await pool.call('png', { file: item.file }, { urgent: true });
    if (result.png) saveBlob(new Blob([result.png], { type: 'image/png' }), pngName(item.name));
  } catch (e) {
    $('viewer-text').textContent = t('page-error', { text: e.message });
  }
}

async function saveZip() {
  // The worker leaves out what the library declines.
  const entries = state.items.filter((i) => !i.refused && !i.packing).map((i) => ({ file: i.file, path: i.path }));
  if (!state.items.some((i) => i.result && !reasonOf(i.result) && !i.refused)) {
    $('status').textContent = t('zip-empty');
    return;
  }
  state.zipping = true;
  const row = $('progress-row');
  row.hidden = false;
  const progress = (done, total) => {
    $('progress').value = done / total;
    $('progress-text').textContent = t('zip-progress', { done, total });
  };
  progress(0, entries.length);
  try {
    const result = await pool.call('zip', { entries }, { urgent: true, onProgress: progress });
    saveBlob(result.zip, 'tesmora-pictures.zip');
    $('status').textContent = t('zip-done', { added: result.added, skipped: result.skipped });
  } catch (e) {
    $('status').textContent = t('page-error', { text: e.message });
  } finally {
    state.zipping = false;
    row.hidden = true;
  }
}

// A PNG's or BMP's card shows at once; the library packs it, and the card becomes the
// GRP file's, or says why not.
async function packPng(entry, batch) {
  const item = newItem(entry, batch, { packing: true });
  const background = $('flatten').checked ? $('background').value : null;
  let result;
  try {
    result = await pool.call('pack', { file: entry.file,
      background: background === null ? null : parseInt(background.slice(1), 16) }, { urgent: true });
  } catch (e) {
    result = { refused: { code: 'page-error', params: { text: e.message } } };
  }
  if (item.removed) return;
  item.packing = false;
  if (result.refused) {
    item.refused = result.refused;
    if (item.card) queueFill(item);
    return;
  }
  const name = `${entry.file.name.replace(/\.(png|bmp)$/i, '')}.grp`;
  item.file = new File([result.grp], name, { type: 'application/octet-stream' });
  item.path = entry.path.replace(/[^/]*$/, name);
  item.name = name;
  item.size = result.grp.length;
  item.packed = { from: entry.file.name, colours: result.colours, kind: result.kind, transparent: result.transparent,
    background };
  thumbnail(item);
}

// ---- wiring -------------------------------------------------------------------------

function wire() {
  $('open-files').addEventListener('change', (e) => addFiles(filesFromInput(e.target)));
  $('open-folder').addEventListener('change', (e) => addFiles(filesFromInput(e.target)));
  $('pack-files').addEventListener('change', (e) => addFiles(filesFromInput(e.target), { pack: true }));
  $('save-zip').addEventListener('click', saveZip);
  $('clear').addEventListener('click', clearAll);
  $('language').addEventListener('click', () => setLanguage(language === 'ja' ? 'en' : 'ja', true));

  const zone = document.body;
  zone.addEventListener('dragover', (e) => {
    e.preventDefault();
    $('drop-zone').classList.add('dragging');
  });
  zone.addEventListener('dragleave', (e) => {
    if (e.target === zone || !zone.contains(e.relatedTarget)) $('drop-zone').classList.remove('dragging');
  });
  zone.addEventListener('drop', async (e) => {
    e.preventDefault();
    $('drop-zone').classList.remove('dragging');
    addFiles(await filesFromDrop(e.dataTransfer));
  });

  const dialog = $('viewer');
  dialog.addEventListener('close', () => {
    // The event comes a task after the closing: opened again meanwhile, it shows its new picture.
    if (dialog.open) return;
    state.viewer = null;
    // The shown bitmap is let go.
    $('picture').getContext('bitmaprenderer').transferFromImageBitmap(null);
    $('picture').width = 1;
    $('picture').height = 1;
  });
  dialog.addEventListener('keydown', (e) => {
    const keys = { ArrowRight: () => step(1), PageDown: () => step(1), ArrowLeft: () => step(-1),
      PageUp: () => step(-1), Home: () => step(-Infinity), End: () => step(Infinity), '+': () => zoomBy(1),
      '=': () => zoomBy(1), '-': () => zoomBy(-1), '0': () => setZoom(true), '1': () => setZoom(false) };
    const action = keys[e.key];
    if (action && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      action();
    }
  });
  $('previous').addEventListener('click', () => step(-1));
  $('next').addEventListener('click', () => step(1));
  $('fit').addEventListener('click', () => setZoom(true));
  $('actual').addEventListener('click', () => setZoom(false));
  $('zoom-in').addEventListener('click', () => zoomBy(1));
  $('zoom-out').addEventListener('click', () => zoomBy(-1));
  $('save-png').addEventListener('click', saveViewedPng);
  $('close').addEventListener('click', () => dialog.close());
  $('swatches').addEventListener('click', pickSwatch);
  window.addEventListener('resize', () => {
    if (state.viewer && state.zoom.fit) applyZoom();
  });

  pool.call('version', {}, { urgent: true })
    .then((r) => {
      state.version = r.version;
      $('version').textContent = t('version', { version: r.version });
    })
    .catch(() => {});
  pool.call('statuses', {}, { urgent: true })
    .then((list) => {
      state.statuses = list;
    })
    .catch(() => {});
}

// What the page has done, for anyone who asks (its browser test does).
window.tesmora = {
  get batches() {
    return state.batches.map((b) => ({ ...b }));
  },
  get counts() {
    return { ...state.counts };
  },
  // [granted, released] of each job that held the page's large-decode token.
  get largeDecodes() {
    return pool.largeLog.map((l) => [...l]);
  },
  // The library's status names whose title it gives only in English.
  get untranslatedStatuses() {
    return state.statuses && state.statuses.filter((s) => s.titles.ja === s.titles.en).map((s) => s.name);
  },
  get lastView() {
    return state.lastView;
  },
  get language() {
    return language;
  },
  get version() {
    return state.version;
  },
};

wire();
setLanguage(chooseLanguage(storedLanguage(), navigator.languages || [navigator.language]), false);
