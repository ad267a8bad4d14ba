// Builds tesmora.html: the page template with its style, its script and the
// worker's script (fflate, the WebAssembly module with its loader, the
// worker's own files) written into it, so that one file is the whole page.
//   node assemble.mjs --out FILE --wasm tesmora-wasm.js --version X.Y.Z --licence LICENSE
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['out', 'wasm', 'version', 'licence']) {
  if (!args[name]) {
    console.error(`assemble: --${name} is missing`);
    process.exit(2);
  }
}

const read = (path) => readFileSync(path, 'utf8');
const source = (name) => read(join(web, 'src', name));

// Text inside a <script> or <pre> element must not end it early.
function embeddable(name, text) {
  if (/<\/script|<!--/i.test(text)) {
    console.error(`assemble: ${name} holds "</script" or "<!--", which would break the page`);
    process.exit(1);
  }
  return text;
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

const worker = [
  ['fflate.js', read(join(web, 'vendor', 'fflate', 'fflate.js'))],
  ['tesmora-wasm.js', read(args.wasm)],
  ['tesmora_api.js', source('tesmora_api.js')],
  ['png.js', source('png.js')],
  ['bmp.js', source('bmp.js')],
  ['worker.js', source('worker.js')],
].map(([name, text]) => `// ---- ${name}\n${embeddable(name, text)}`).join('\n');

const script = ['i18n.js', 'pool.js', 'app.js']
  .map((name) => `// ---- ${name}\n${embeddable(name, source(name))}`).join('\n');

const parts = {
  '@STYLE@': source('style.css'),
  '@WORKER@': `'use strict';\n${worker}`,
  '@SCRIPT@': `'use strict';\n${script}`,
  '@LICENCE_TESMORA@': escapeHtml(read(args.licence)),
  '@LICENCE_FFLATE@': escapeHtml(read(join(web, 'vendor', 'fflate', 'LICENSE'))),
  '@VERSION@': escapeHtml(args.version),
};
// One pass, so that nothing inserted is read as a placeholder again.
const page = source('page.html').replace(/@[A-Z_]+@/g, (key) => {
  if (!(key in parts)) {
    console.error(`assemble: unknown placeholder ${key}`);
    process.exit(1);
  }
  return parts[key];
});
mkdirSync(dirname(args.out), { recursive: true });
writeFileSync(args.out, page);
console.log(`assemble: ${args.out} (${Math.round(page.length / 1024)} KiB)`);
