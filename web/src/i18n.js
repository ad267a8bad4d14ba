// The page's words in English and Japanese (the Japanese follows
// po/STYLE.ja.md). Reasons a file is declined are the library's own: its
// sentence under its title, both from tesmora_explain in the page's language.
'use strict';

const MESSAGES = {
  en: {
    'title': 'Tesmora: GRP pictures',
    'tagline': 'Shows, converts and packs GRP pictures in this browser. Nothing leaves your computer.',
    'open-files': 'Open files',
    'open-folder': 'Open folder',
    'pack': 'Pack PNG or BMP into GRP',
    'flatten': 'Transparent pixels onto',
    'flatten-title': 'A GRP picture has no transparency. Ticked, transparent pixels are blended onto this colour; otherwise such a PNG is not packed.',
    'save-zip': 'Save all as ZIP',
    'clear': 'Clear',
    'language': '日本語',
    'language-title': 'Japanese',
    'drop-hint': 'Drop GRP files or whole folders here, or PNG and BMP pictures to pack them into GRP files.',
    'reading': 'Reading {done} of {total}…',
    'done': 'Files: {total} · pictures: {pictures} · declined: {declined}',
    'pending': 'reading…',
    'cut': 'cut',
    'cut-title': 'The stream ends early: pixels it does not reach are palette entry 0.',
    'save-grp': 'Save GRP',
    'packed-from': 'packed from {name} ({kind}, {colours} colours)',
    'flattened': '{pixels} transparent pixels blended onto {colour}',
    'kind-palette': 'palettised',
    'kind-grey': 'grey',
    'kind-colour': 'RGB',
    'pack-refused': 'not packed',
    'pack-hint-colours': 'Reduce it to 256 colours in an image editor (for example, save it as an indexed PNG), then drop it here again.',
    'pack-hint-transparent': 'Tick “Transparent pixels onto” and choose a background colour.',
    'fit': 'Fit',
    'actual': '1:1',
    'zoom-in': 'Zoom in (+)',
    'zoom-out': 'Zoom out (−)',
    'previous': 'Previous (←)',
    'next': 'Next (→)',
    'close': 'Close (Esc)',
    'save-png': 'Save PNG',
    'palette': 'Palette',
    'swatch': 'index {index}: {hex}',
    'decoded-in': 'decoded in {ms} ms',
    'position': '{index} of {total}',
    'zip-progress': 'Making the ZIP: {done} of {total}',
    'zip-done': 'ZIP saved. PNG files in it: {added}; left out (not pictures): {skipped}',
    'zip-empty': 'There are no pictures to save yet.',
    'page-memory': 'too large to show here: this browser cannot hold {width} × {height} pixels',
    'page-error': 'the page failed on this file: {text}',
    'png-signature': '{name} is not a PNG file.',
    'pack-not-picture': '{name} is neither a PNG nor a BMP file.',
    'bmp-damaged': '{name} is not a valid BMP file.',
    'bmp-unsupported': '{name} is a BMP of {bits} bits a pixel with compression {compression}, which is not packed here (1, 2, 4 and 8 bits, RLE4 and RLE8, 16, 24 and 32 bits are).',
    'png-cut': '{name} is cut short.',
    'png-crc': '{name} is damaged: the checksum of its {chunk} chunk does not match.',
    'png-damaged': '{name} is not a valid PNG file.',
    'png-unknown-chunk': '{name} uses a PNG feature this page does not know ({chunk}).',
    'png-16bit': '{name} has 16 bits a sample; only pictures of up to 8 bits a sample are packed exactly.',
    'png-too-large': '{name} is {width} × {height}: too large to pack here.',
    'pack-library': '{name}: {text}.',
    'memory': '{name} is too large for this browser\'s memory.',
    'licences': 'Licences',
    'version': 'libtesmora {version}, running as WebAssembly in this page',
  },
  ja: {
    'title': 'Tesmora: GRP 画像',
    'tagline': 'GRP 画像をこのブラウザーの中で表示・変換・作成します。ファイルはどこにも送信されません。',
    'open-files': 'ファイルを開く',
    'open-folder': 'フォルダーを開く',
    'pack': 'PNG・BMP から GRP を作成',
    'flatten': '透明な画素を次の色と合成',
    'flatten-title': 'GRP 画像は透明色を扱えません。チェックすると、透明な画素をこの色と合成します。チェックしないと、透明な画素のある画像からは作成しません。',
    'save-zip': 'すべて ZIP で保存',
    'clear': 'クリア',
    'language': 'English',
    'language-title': '英語',
    'drop-hint': 'GRP ファイルやフォルダーをここにドロップしてください。PNG や BMP の画像をドロップすると GRP ファイルを作成します。',
    'reading': '{total} 件中 {done} 件を読み込んでいます…',
    'done': 'ファイル {total} 件（画像 {pictures} 件、見送り {declined} 件）',
    'pending': '読み込み中…',
    'cut': '途中まで',
    'cut-title': 'データが途中で切れています。足りない画素はパレット番号 0 の色で表示しています。',
    'save-grp': 'GRP を保存',
    'packed-from': '{name} から作成（{kind}、{colours} 色）',
    'flattened': '不透明でない {pixels} 画素を背景色 {colour} と合成しました',
    'kind-palette': 'パレット',
    'kind-grey': 'グレー',
    'kind-colour': 'フルカラー',
    'pack-refused': '作成できません',
    'pack-hint-colours': '画像編集ソフトで 256 色以下に減色して（たとえばインデックスカラーの PNG として保存して）から、もう一度ドロップしてください。',
    'pack-hint-transparent': '「透明な画素を次の色と合成」をチェックして、背景色を選んでください。',
    'fit': '全体',
    'actual': '等倍',
    'zoom-in': '拡大（+）',
    'zoom-out': '縮小（−）',
    'previous': '前へ（←）',
    'next': '次へ（→）',
    'close': '閉じる（Esc）',
    'save-png': 'PNG で保存',
    'palette': 'パレット',
    'swatch': '{index} 番: {hex}',
    'decoded-in': 'デコード {ms} ミリ秒',
    'position': '{total} 件中 {index} 件目',
    'zip-progress': 'ZIP を作成しています（{total} 件中 {done} 件）',
    'zip-done': 'ZIP を保存しました。PNG ファイル {added} 件を入れました（画像でない {skipped} 件は入れていません）。',
    'zip-empty': '保存できる画像がまだありません。',
    'page-memory': '{width} × {height} 画素はこのブラウザーのメモリーに収まらないため、ここでは表示できません',
    'page-error': 'このファイルの処理に失敗しました: {text}',
    'png-signature': '{name} は PNG ファイルではありません。',
    'pack-not-picture': '{name} は PNG でも BMP でもありません。',
    'bmp-damaged': '{name} は正しい BMP ファイルではありません。',
    'bmp-unsupported': '{name} は画素あたり {bits} ビット、圧縮 {compression} の BMP で、ここでは GRP にできません（できるのは 1・2・4・8 ビット、RLE4・RLE8、16・24・32 ビットです）。',
    'png-cut': '{name} は途中で切れています。',
    'png-crc': '{name} は壊れています（{chunk} チャンクのチェックサムが合いません）。',
    'png-damaged': '{name} は正しい PNG ファイルではありません。',
    'png-unknown-chunk': '{name} には、このページが対応していない PNG の機能（{chunk}）が使われています。',
    'png-16bit': '{name} は 1 サンプル 16 ビットです。色を変えずに GRP にできるのは、1 サンプル 8 ビットまでの画像です。',
    'png-too-large': '{name} は {width} × {height} で、ここで GRP にするには大きすぎます。',
    'pack-library': '{name}: {text}。',
    'memory': '{name} はこのブラウザーのメモリーに収まりません。',
    'licences': 'ライセンス',
    'version': 'libtesmora {version}（このページの中で WebAssembly として動作）',
  },
};

let language = 'en';

function chooseLanguage(preferred, languages) {
  if (preferred === 'en' || preferred === 'ja') return preferred;
  return (languages[0] || '').toLowerCase().startsWith('ja') ? 'ja' : 'en';
}

function t(key, params = {}) {
  const text = MESSAGES[language][key] ?? MESSAGES.en[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (m, name) => (name in params ? formatParam(params[name]) : m));
}

// Number formats are slow to make: one of each for each language.
const numberFormats = new Map();
function formatNumber(value, digits = 0) {
  const key = `${language}/${digits}`;
  if (!numberFormats.has(key)) numberFormats.set(key, new Intl.NumberFormat(language, { maximumFractionDigits: digits }));
  return numberFormats.get(key).format(value);
}

function formatParam(value) {
  return typeof value === 'number' ? formatNumber(value, 2) : String(value);
}

// The library's sentence in the page's language.
function sentence(texts) {
  return texts ? texts[language] ?? texts.en : '';
}

function formatBytes(n) {
  if (n < 1024) return `${formatNumber(n)} B`;
  const units = ['KB', 'MB', 'GB'];
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${formatNumber(value, 1)} ${units[unit]}`;
}

if (typeof module === 'object') module.exports = { MESSAGES };
