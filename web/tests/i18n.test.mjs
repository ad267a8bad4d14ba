// The page's catalogue: every message has its Japanese, with the same
// placeholders, written in Japanese; no message carries Markdown, since the
// page shows text as it is. The library's words (sentences and status titles)
// are checked in the browser (page.test.mjs) against the native library.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { i18n } from './load_page_scripts.mjs';

const { MESSAGES } = i18n;
const JAPANESE = /[\u3000-\u30ff\u3400-\u9fff\uff01-\uff5e]/;
// The button that switches to English says so in English, as language pickers do.
const SAME_IN_EVERY_LANGUAGE = new Set(['language']);

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test('every message of the page has its Japanese', () => {
  const missing = Object.keys(MESSAGES.en).filter((key) => !(key in MESSAGES.ja));
  assert.deepEqual(missing, [], 'messages with no Japanese');
  assert.deepEqual(Object.keys(MESSAGES.ja).filter((key) => !(key in MESSAGES.en)), [], 'Japanese with no English');
  for (const [key, text] of Object.entries(MESSAGES.ja)) {
    assert.deepEqual(placeholders(text), placeholders(MESSAGES.en[key]), `${key}: the same numbers and names`);
    if (SAME_IN_EVERY_LANGUAGE.has(key)) continue;
    assert.match(text, JAPANESE, `${key}: written in Japanese`);
    // No English words: names of formats (GRP, PNG, ZIP) and of programs are
    // not words, and a command to type is quoted as it is typed (「…」).
    const words = text.replace(/\{\w+\}|「[^」]*」/g, '').match(/[A-Za-z]{4,}/g) || [];
    const foreign = words.filter((w) => !/^(libtesmora|Tesmora|WebAssembly)$/.test(w));
    assert.deepEqual(foreign, [], `${key}: no English in the Japanese`);
  }
});

test('no message carries Markdown', () => {
  for (const language of Object.keys(MESSAGES)) {
    for (const [key, text] of Object.entries(MESSAGES[language])) {
      assert.doesNotMatch(text, /`|\*\*|\]\(/, `${language} ${key}`);
    }
  }
});
