#include "decode/scaled.h"

#include "decode/lzss.h"

namespace {

void TakeStretch(void* context, const uint8_t* bytes, size_t count) {
    auto* w = static_cast<scaled::ScaledWriter*>(context);
    if (w->skip) {
        const size_t passed = count < w->skip ? count : w->skip;
        w->skip -= passed;
        bytes += passed;
        count -= passed;
    }
    w->Put(bytes, count);
}

}  // namespace

namespace {
constexpr size_t kWeighedWords = scaled::Rows::kWeighings * 256;
}  // namespace

bool ScaledSumsBytes(uint32_t width, uint32_t srcWidth, size_t* bytes_ret) {
    const size_t perPixel = 2 * 3 * sizeof(uint64_t);
    if (size_t{width} > SIZE_MAX / perPixel) return false;
    const size_t perColumn = sizeof(scaled::Columns::Span);
    if (srcWidth == 0 || srcWidth > kScaledRowMemoryMax) {
        *bytes_ret = size_t{width} * perPixel;
        return true;
    }
    // Rows up to kLaneRun wide also keep their running sums, the sums down
    // the columns, those sums' running sums and the weighed palettes.
    const size_t row =
        srcWidth + (srcWidth <= scaled::kLaneRun ? (4 * size_t{srcWidth} + 3 + kWeighedWords) * sizeof(uint64_t) : 0);
    if (size_t{width} > (SIZE_MAX - row) / (perPixel + perColumn)) return false;
    *bytes_ret = size_t{width} * (perPixel + perColumn) + row;
    return true;
}

void ScaledFold::Begin(const GrpPicture& picture, const ScaledTarget& target, uint64_t* sums, bool rowsAlike) {
    using scaled::Columns;
    using scaled::Rows;
    const uint32_t srcWidth = picture.head.width;
    const uint32_t srcHeight = picture.head.height;
    scaled::ScaledWriter& w = writer;
    w.srcWidth = srcWidth;
    w.column = 0;
    w.rowsDone = 0;
    w.pixelsLeft = picture.sizes.pixelCount;
    w.skip = kGrpHeadSize;
    // Behind the sums: the columns' spans; for a row up to kLaneRun wide its
    // running sums, the sums down the columns, their running sums and the
    // weighed palettes; then one source row.
    auto* spans = reinterpret_cast<scaled::Columns::Span*>(sums + 6 * size_t{target.width});
    auto* prefix = reinterpret_cast<uint64_t*>(spans + target.width);
    const size_t prefixWords = srcWidth <= scaled::kLaneRun ? 4 * size_t{srcWidth} + 3 + kWeighedWords : 0;
    w.previous = rowsAlike ? reinterpret_cast<uint8_t*>(prefix + prefixWords) : nullptr;
    w.spans = spans;
    w.alike = false;
    w.pending = 0;
    w.fresh = false;

    Columns& c = w.columns;
    c.srcWidth = srcWidth;
    c.dstWidth = target.width;
    c.palette = picture.head.bytes + kGrpPaletteOffset;
    for (int k = 0; k < 256; ++k) {
        const uint8_t* e = c.palette + 3 * k;
        c.packed[k] = uint64_t{e[0]} | uint64_t{e[1]} << 21 | uint64_t{e[2]} << 42;
    }
    c.hrow = sums;
    c.prefix = prefix;
    c.Reset();
    if (rowsAlike) c.MakeSpans(spans);

    Rows& r = w.rows;
    r.srcHeight = srcHeight;
    r.dstHeight = target.height;
    r.divisor = uint64_t{srcWidth} * srcHeight;
    r.reciprocal = Rows::ReciprocalOf(r.divisor);
    r.target = &target;
    r.vrow = sums + 3 * size_t{target.width};
    // Worth it for narrow columns; wide ones are summed faster across first.
    const bool down = rowsAlike && srcWidth <= scaled::kLaneRun && srcHeight <= scaled::kLaneRun &&
                      srcWidth <= scaled::kDownSpan * target.width;
    r.down = down ? prefix + srcWidth + 1 : nullptr;
    r.lanes = c.packed;
    r.spans = spans;
    r.downWidth = srcWidth;
    r.runs = down && r.divisor <= UINT32_MAX / 255 ? prefix + 2 * size_t{srcWidth} + 1 : nullptr;
    r.weighings = down ? prefix + 4 * size_t{srcWidth} + 3 : nullptr;
    for (uint64_t& weight : r.weighingOf) weight = 0;
    r.weighingNext = 0;
    r.downHeld = false;
    r.runsHeld = false;
    r.vrowHeld = false;
    // A column spans at most (srcWidth - 1) / width + 2 source pixels, each
    // lane of their words below srcHeight x 255.
    r.downPacked = ((uint64_t{srcWidth} - 1) / target.width + 2) * srcHeight <= scaled::kLaneRun;
    for (size_t i = 0; i < 3 * size_t{target.width}; ++i) r.vrow[i] = 0;
    r.pos = 0;
    r.end = srcHeight;
    r.dy = 0;
}

void ScaledFold::Finish() {
    // What the stream did not reach is palette entry 0: the rest of a cut row,
    // then whole rows, each in time of the destination it covers.
    scaled::ScaledWriter& w = writer;
    const uint64_t srcHeight = w.rows.srcHeight;
    w.Settle();
    w.pixelsLeft = 0;
    if (w.column > 0) {
        w.columns.AddRun(0, w.srcWidth - w.column);
        w.EndRow();
    }
    if (w.rowsDone < srcHeight) w.rows.AddConstantRows(w.columns.palette, srcHeight - w.rowsDone);
    w.rowsDone = static_cast<uint32_t>(srcHeight);
}

uint32_t DecodeGrpScaled(const SzddContainer& container, const GrpPicture& picture, const ScaledTarget& target,
                         uint8_t* window, uint64_t* sums) {
    ScaledFold fold;
    const uint32_t srcWidth = picture.head.width;
    fold.Begin(picture, target, sums, srcWidth <= kScaledRowMemoryMax);
    const size_t wanted = kGrpHeadSize + size_t{picture.sizes.pixelCount};
    const size_t produced =
        LzssExpandStaged(container.stream, container.streamLength, wanted, window, TakeStretch, &fold.writer);
    fold.Finish();
    return produced > kGrpHeadSize ? static_cast<uint32_t>(produced - kGrpHeadSize) : 0;
}
