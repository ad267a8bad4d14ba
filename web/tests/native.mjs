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
// unless verdictOnly.
export function reference(paths, { timeRuns = 0, verdictOnly = false } = {}) {
  const out = new Map();
  const args = timeRuns ? ['--time', String(timeRuns)] : [];
  if (verdictOnly) args.push('--verdict-only');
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

export function sha256(path) {
  return createHash('sha256').update(readFileSync(path)).digest('hex');
}

export function tool(args) {
  return run('tesmora', args);
}
