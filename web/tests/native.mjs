// The native side of the comparison: the project's programs, run directly.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const BIN = process.env.TESMORA_BIN;
// The bundled sample; tests work on a copy, since the reference writes beside what it reads.
export const SOURCE_SAMPLE = join(process.env.TESMORA_SOURCE || '.', 'examples', 'sample.grp');

export function run(program, args, options = {}) {
  return execFileSync(join(BIN, program), args, { encoding: 'utf8', maxBuffer: 1 << 26, ...options });
}

// The library's verdict on each file, by path; a picture's RGB lands in PATH.rgb
// unless verdictOnly, and with `thumbnail` its thumbnail's in PATH.thumb.rgb.
export function reference(paths, { timeRuns = 0, verdictOnly = false, language = null, thumbnail = 0 } = {}) {
  const out = new Map();
  const args = timeRuns ? ['--time', String(timeRuns)] : [];
  if (thumbnail) args.push('--thumbnail', String(thumbnail));
  if (verdictOnly) args.push('--verdict-only');
  if (language) args.push('--language', language);
  // A few hundred names at a time keep the command line short.
  for (let i = 0; i < paths.length; i += 200) {
    const lines = run('tesmora_web_reference', [...args, ...paths.slice(i, i + 200)]).trim().split('\n');
    for (const line of lines) {
      const r = JSON.parse(line);
      out.set(r.file, r);
    }
  }
  return out;
}

// The library's sentence for a packing outcome with these counts.
export function explainPacking(status, { colours = 0, transparent = 0, language = null } = {}) {
  const args = language ? ['--language', language] : [];
  return run('tesmora_web_reference', [...args, '--explain', String(status), String(colours), String(transparent)]).trim();
}

// The hostile-size table's files, written by the library's own table
// (testing/hostile.h): [{ path, name, statusName }] of the GRP files.
export function hostileFiles(dir) {
  return run('tesmora_make_hostile', [dir]).trim().split('\n').map((line) => line.split(' '))
    .filter(([name]) => /\.grp$/.test(name)).map(([name, statusName]) => ({ path: join(dir, name), name, statusName }));
}

export function sha256(path) {
  return createHash('sha256').update(readFileSync(path)).digest('hex');
}

export function tool(args) {
  return run('tesmora', args);
}
