// Copies fflate's browser build and licence from node_modules (as package-lock.json
// pins it) into vendor/fflate/, which the page is built from without npm.
//   node tools/vendor.mjs           copy
//   node tools/vendor.mjs --check   fail when the copy differs from node_modules
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const from = join(web, 'node_modules', 'fflate');
const to = join(web, 'vendor', 'fflate');
const { version } = JSON.parse(readFileSync(join(from, 'package.json'), 'utf8'));
const files = {
  'fflate.js': readFileSync(join(from, 'umd', 'index.js'), 'utf8'),
  'LICENSE': readFileSync(join(from, 'LICENSE'), 'utf8'),
  'VERSION': `${version}\n`,
};
const check = process.argv.includes('--check');
let differs = 0;
for (const [name, text] of Object.entries(files)) {
  if (!check) {
    writeFileSync(join(to, name), text);
    continue;
  }
  let have = '';
  try {
    have = readFileSync(join(to, name), 'utf8');
  } catch (e) {
    // missing counts as different
  }
  if (have !== text) {
    console.error(`vendor/fflate/${name} differs from fflate ${version} in node_modules (run npm run vendor)`);
    differs++;
  }
}
if (check && differs) process.exit(1);
console.log(`fflate ${version}: ${check ? 'vendored copy matches' : 'copied into vendor/fflate'}`);
