#!/usr/bin/env python3
"""Checks Japanese text against the rules of po/STYLE.ja.md a program can see.

check_style.py FILE... takes .po catalogues (their msgstrs), C/C++ and
JavaScript sources (their string literals that hold Japanese), and man pages
or plain text (their lines that hold Japanese). Prints each breach as
FILE:LINE: RULE: TEXT and exits 1 when there is one.
"""
import re
import sys

JAPANESE = re.compile(r'[\u3040-\u30ff\u3400-\u9fff]')
KANA_OR_KANJI = r'[\u3040-\u30ff\u3400-\u9fff\u3000-\u303f\uff01-\uff5e]'

# One term for each concept; the long sound mark per the loanword convention.
TERMS = [
    (re.compile(r'ピクセル'), '画素 (not ピクセル)'),
    (re.compile(r'ビット/'), '画素あたり N ビット (not ビット/ピクセル)'),
    (re.compile(r'透明を'), '透明色 (not 透明 as a noun)'),
    (re.compile(r'量子化'), '減色 (not 量子化)'),
    (re.compile(r'インデックス(?!カラー)'), 'パレット番号 (not インデックス)'),
    (re.compile(r'統合'), '（背景色と）合成 (not 統合, save in a quoted GIMP menu name)'),
    (re.compile(r'拒否'), '断ります (not 拒否)'),
    (re.compile(r'制限'), '上限 (not 制限)'),
    (re.compile(r'切り詰め'), '途中で切れた (not 切り詰められた)'),
    (re.compile(r'飛ば'), 'スキップ (not 飛ばす)'),
    (re.compile(r'(\d|%\w+) 個の画素|画素が (\d|%\w+) 個'), 'N 画素 (not N 個の画素)'),
]
for word in ['メモリ', 'フォルダ', 'ブラウザ', 'ビューア', 'ヘッダ', 'バッファ', 'ライブラリ', 'コンテナ',
             'ユーザ', 'バイナリ', 'ディレクトリ']:
    if word == 'ディレクトリ':
        TERMS.append((re.compile(word), 'フォルダー (not ディレクトリ)'))
    else:
        TERMS.append((re.compile(word + r'(?!ー)'), word + 'ー'))

RULES = TERMS + [
    (re.compile(r'(\d|%\w+) x (\d|%\w+)'), '640 × 480 (not x)'),
    (re.compile(r'。[ \u3000]'), 'no space after 「。」'),
    (re.compile(r'、[ \u3000]'), 'no space after 「、」'),
    (re.compile(r';'), 'no ";" in Japanese text'),
    (re.compile(r"'[^']*'"), '「」 (not ASCII quotes) around a name in Japanese text'),
    (re.compile(KANA_OR_KANJI + r' ?\(|\( ?' + KANA_OR_KANJI + r'|' + KANA_OR_KANJI + r' ?\)|\) ?' + KANA_OR_KANJI),
     'full-width （） in Japanese text'),
]

JAPANESE_RUN = r'[\u3040-\u30ff\u3400-\u9fff]'
CLAUSE_COLON = re.compile('(' + JAPANESE_RUN + '+): (?=' + JAPANESE_RUN + ')')
LABELS = ('既定', '警告', '上限', '終了コード', '使い方', 'エラー')

# A sentence ends in です/ます: a plain verb or adjective at its end gives it
# away (names and labels end in a noun, which is fine).
PLAIN_ENDING = re.compile(r'[るいただ]$')
POLITE_ENDING = re.compile(r'(ます|ました|ません|ませんでした|です|でした|ください)$')


def sentences(prose):
    """The sentences of a text, parenthetical remarks and line breaks taken out."""
    flat = prose.replace('\n', '')
    while True:
        inner = re.sub(r'（[^（）]*）', '', flat)
        if inner == flat:
            break
        flat = inner
    return [s.strip() for s in re.split(r'。', flat) if s.strip()]


def unquote_c(body):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 't': '\t'}.get(m.group(1), m.group(1)), body)


def po_texts(lines):
    current, start, in_msgstr = [], 0, False
    for number, line in enumerate(lines, 1):
        if line.startswith('msgstr'):
            in_msgstr, start, current = True, number, [line[line.index('"'):]]
        elif in_msgstr and line.startswith('"'):
            current.append(line)
        else:
            if in_msgstr and current:
                yield start, ''.join(unquote_c(s.strip()[1:-1]) for s in current)
            in_msgstr, current = False, []
    if in_msgstr and current:
        yield start, ''.join(unquote_c(s.strip()[1:-1]) for s in current)


def literal_texts(lines):
    literal = re.compile(r'"((?:[^"\\]|\\.)*)"|\'((?:[^\'\\]|\\.)*)\'')
    for number, line in enumerate(lines, 1):
        for m in literal.finditer(line):
            body = m.group(1) if m.group(1) is not None else m.group(2)
            yield number, unquote_c(body)


def plain_texts(lines):
    for number, line in enumerate(lines, 1):
        yield number, line


def breaches(text):
    if not JAPANESE.search(text):
        return
    # Commands and other things typed as they are, quoted 「…」, are not prose.
    prose = re.sub(r'「[^」]*」', '「」', text)
    # Nor are a manual page's font escapes and references such as gzip(1).
    prose = re.sub(r'\\f[BIRP]', '', prose)
    prose = re.sub(r'\b[A-Za-z_][\w.-]*\(\d\)', 'x', prose)
    for rule, name in RULES:
        if rule.search(prose):
            yield name
    # "見出し: 内容" is how a terminal line names what follows; a clause is not a label.
    for m in CLAUSE_COLON.finditer(prose):
        if not m.group(1).endswith(LABELS):
            yield 'no ":" joining two clauses (use 「。」): ' + m.group(1) + ':'
    for sentence in sentences(prose):
        end = sentence.rstrip('」…')
        # A button says what it does in the dictionary form: 「開く」「閉じる」.
        if len(end) <= 4:
            continue
        if PLAIN_ENDING.search(end) and not POLITE_ENDING.search(end):
            yield 'です/ます (plain ending: …' + end[-8:] + ')'


def self_test(style_path):
    """The starred examples of the style sheet: the bad one breaks a rule, the good one none."""
    failures = 0
    rows = 0
    for line in open(style_path, encoding='utf-8'):
        m = re.match(r'\| ★ (.*?) \| (.*?) \|$', line.strip())
        if not m:
            continue
        rows += 1
        bad, good = m.group(1), m.group(2).strip('「」')
        if not list(breaches(bad)):
            failures += 1
            print('not caught: ' + bad)
        found = list(breaches(good))
        if found:
            failures += 1
            print('good example refused: ' + good + ': ' + ', '.join(found))
    if rows == 0:
        print('no starred examples in ' + style_path)
        return 1
    print(f'{rows} examples of {style_path}: {failures} wrong')
    return 1 if failures else 0


def main(paths):
    if paths[:1] == ['--self-test']:
        return self_test(paths[1])
    found = 0
    for path in paths:
        lines = open(path, encoding='utf-8').read().split('\n')
        if path.endswith('.po'):
            texts = po_texts(lines)
        elif re.search(r'\.(c|cc|cpp|h|js|mjs)$', path):
            texts = literal_texts(lines)
        else:
            texts = plain_texts(lines)
        for number, text in texts:
            for name in breaches(text):
                found += 1
                print(f'{path}:{number}: {name}: {text.strip()[:100]}')
    if found:
        print(f'{found} breaches of po/STYLE.ja.md')
        return 1
    print('the Japanese of ' + ', '.join(paths) + ' follows po/STYLE.ja.md')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
