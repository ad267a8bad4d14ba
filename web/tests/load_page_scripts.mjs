// The page's worker scripts, loaded into Node as the worker would see them
// (fflate as a global), for the tests that call them directly.
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const web = join(dirname(fileURLToPath(import.meta.url)), '..');
globalThis.fflate = require(join(web, 'vendor', 'fflate', 'fflate.js'));
export const png = require(join(web, 'src', 'png.js'));
export const bmp = require(join(web, 'src', 'bmp.js'));
export const i18n = require(join(web, 'src', 'i18n.js'));
