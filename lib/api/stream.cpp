// The streaming decoder: the first bytes gathered until the head can be
// judged as tesmora_decode would judge the whole file, then the resumable
// expander handing its bytes to the rows of decode/stream_pixels.
#include <cstdint>
#include <cstring>
#include <new>

#include "api/judge.h"
#include "api/layout.h"
#include "api/options.h"
#include "api/scaled_judge.h"
#include "api/unreached.h"
#include "decode/lzss_stream.h"
#include "decode/stream_pixels.h"
#include "tesmora/tesmora.h"

namespace {

// The stream bytes that surely give the 781-byte head: every token a literal,
// one flag byte for eight (879), with room to spare.
constexpr size_t kHeadStreamBytes = 1024;
static_assert(kHeadStreamBytes >= kGrpHeadSize + (kGrpHeadSize + 7) / 8, "the head fits the gathered stream");
// Enough of the file's first bytes for the same verdict as the whole file's:
// the probe's bytes, a container header behind a signature at their end, and
// its head. A container placed by search or offset is gathered from its start.
constexpr size_t kGatherBytes = kProbeBytes + kSzddHeaderSize + kHeadStreamBytes;

constexpr uint32_t kKnownFormats[] = {TESMORA_FORMAT_INDEX8, TESMORA_FORMAT_RGB8, TESMORA_FORMAT_RGBA8};

enum class Phase {
    kPlacing,    // looking for where the container starts (search, offset)
    kGathering,  // the first bytes, until the head can be judged
    kPixels,     // expanding
    kStopped,    // the head callback said no more
    kFailed,     // `verdict` says why
    kFinished,
};

bool ReadStreamOptions(const tesmora_stream_options* given, tesmora_stream_options* out) {
    if (given == nullptr || given->struct_size < offsetof(tesmora_stream_options, total_length)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(given);
    for (size_t k = sizeof(tesmora_stream_options); k < given->struct_size; ++k)
        if (bytes[k] != 0) return false;
    *out = tesmora_stream_options{};
    std::memcpy(out, given, given->struct_size < sizeof *out ? given->struct_size : sizeof *out);
    if (out->format == 0) out->format = TESMORA_FORMAT_INDEX8;
    for (uint32_t f : kKnownFormats)
        if (out->format == f) return true;
    return false;
}

}  // namespace

struct tesmora_stream {
    Options options;
    tesmora_stream_options settings;
    Phase phase = Phase::kPlacing;
    tesmora_status verdict = TESMORA_OK;
    uint64_t fed = 0;           // bytes taken in, up to the pixels
    uint64_t given = 0;         // bytes given in all, also after a verdict
    uint64_t start = 0;         // where the container starts
    unsigned signatureSeen = 0; // search: letters of "SZDD" matched so far
    uint8_t gathered[kGatherBytes];
    size_t gatheredLength = 0;
    tesmora_info info{};
    Judgement judged{};
    LzssStreamState lzss;
    uint64_t outputCount = 0;   // head and pixel bytes to expand
    size_t headLeft = 0;        // head bytes the expander has still to give
    bool placed = false;        // the container's start is known
    StreamPixels pixels;
    uint8_t* row = nullptr;
    uint64_t* sums = nullptr;

    tesmora_status Fail(tesmora_status status) {
        phase = Phase::kFailed;
        verdict = status;
        return status;
    }
};

namespace {

void TakeExpanded(void* context, const uint8_t* bytes, size_t count) {
    auto* s = static_cast<tesmora_stream*>(context);
    // The head's bytes come first, judged already; the pixels follow.
    if (s->headLeft > 0) {
        const size_t pass = s->headLeft < count ? s->headLeft : count;
        s->headLeft -= pass;
        bytes += pass;
        count -= pass;
    }
    s->pixels.Put(bytes, count);
}

void HandRow(void* context, uint32_t y, const void* pixels, size_t length) {
    auto* s = static_cast<tesmora_stream*>(context);
    if (s->settings.row != nullptr) s->settings.row(s->settings.context, y, pixels, length);
}

void Expand(tesmora_stream* s, const uint8_t* bytes, size_t length) {
    while (length > 0 && s->lzss.produced < s->outputCount) {
        const size_t taken = LzssStreamExpand(&s->lzss, bytes, length, s->outputCount, TakeExpanded, s);
        bytes += taken;
        length -= taken;
        if (taken == 0) break;
    }
}

// The verdict on the gathered bytes, as on a whole file of them. Where the
// container starts and how much follows it are the file's, known once the
// container is placed (from total_length, or at the end from what came).
tesmora_status JudgeGathered(tesmora_stream* s, const Options& o) {
    Options judging = o;
    if (judging.container == TESMORA_CONTAINER_AT_OFFSET) judging.containerOffset = 0;
    const tesmora_status status =
        Judge(s->gathered, s->gatheredLength, judging, TESMORA_JUDGE_PICTURE, &s->info, &s->judged);
    // A placed container has at least its first byte behind it.
    s->placed = s->info.stored_length > 0;
    if (s->placed) {
        s->info.container_offset += s->start;
        s->info.stored_length = s->settings.total_length > s->info.container_offset
                                    ? s->settings.total_length - s->info.container_offset
                                    : 0;
    }
    return status;
}

tesmora_status StartPixels(tesmora_stream* s) {
    const Options& o = s->options;
    tesmora_status status = JudgeGathered(s, ScaledSourceOptions(o));
    if (status != TESMORA_OK) return s->Fail(status);
    uint32_t width = s->info.width, height = s->info.height;
    if (s->settings.head != nullptr) {
        tesmora_info seen = s->info;
        if (s->settings.head(s->settings.context, &seen, &width, &height) == 0) {
            s->phase = Phase::kStopped;
            return TESMORA_OK;
        }
    }
    const bool scaled = width != s->info.width || height != s->info.height;
    const auto format = static_cast<tesmora_format>(s->settings.format);
    size_t stride = 0, needed = 0;
    if (scaled) {
        status = JudgeScaledDestination(o, format, width, height, &stride, &needed, &s->info);
    } else {
        // The source's limits, then the bytes written, as tesmora_decode judges
        // them. What a cut stream leaves unreached is not judged on the bytes
        // gathered so far: from the file's length when it is known, else at
        // the end, from what the stream gave.
        Options sized = o;
        sized.maxUnreachedBytes = TESMORA_NO_LIMIT;
        status = JudgeGathered(s, sized);
        const uint64_t before = s->info.container_offset + uint64_t{TESMORA_CONTAINER_HEADER_BYTES};
        if (status == TESMORA_OK && s->settings.total_length > before) {
            const uint64_t stream = s->settings.total_length - before;
            const size_t streamLength = stream < SIZE_MAX ? static_cast<size_t>(stream) : SIZE_MAX;
            status = CheckLimit(TESMORA_LIMIT_UNREACHED, UnreachedAtLeast(s->judged.picture.sizes.pixelCount, streamLength),
                                o.maxUnreachedBytes, &s->info);
        }
        if (status == TESMORA_OK) status = Layout(width, height, format, &stride, &needed);
        if (status == TESMORA_OK) status = CheckLimit(TESMORA_LIMIT_OUTPUT_BYTES, needed, o.maxOutputBytes, &s->info);
    }
    if (status != TESMORA_OK) return s->Fail(status);
    s->phase = Phase::kPixels;
    s->outputCount = 0;
    if (needed == 0 || (s->info.flags & TESMORA_INFO_EMPTY) != 0) return TESMORA_OK;
    s->row = static_cast<uint8_t*>(o.Allocate(stride));
    if (s->row == nullptr) return s->Fail(TESMORA_ERR_NO_MEMORY);
    const GrpPicture& picture = s->judged.picture;
    if (scaled) {
        size_t sumsBytes;
        if (!ScaledSumsBytes(width, picture.head.width, &sumsBytes)) return s->Fail(TESMORA_ERR_NO_MEMORY);
        s->sums = static_cast<uint64_t*>(o.Allocate(sumsBytes));
        if (s->sums == nullptr) return s->Fail(TESMORA_ERR_NO_MEMORY);
        ScaledTarget target{};
        target.rows = s->row;
        target.format = format;
        target.width = width;
        target.height = height;
        s->pixels.BeginScaled(picture, target, s->sums, HandRow, s);
    } else {
        s->pixels.BeginFull(picture, format, s->row, HandRow, s);
    }
    s->outputCount = kGrpHeadSize + uint64_t{picture.sizes.pixelCount};
    s->headLeft = kGrpHeadSize;
    LzssStreamStart(&s->lzss);
    const SzddContainer& c = s->judged.container;
    Expand(s, c.stream, c.streamLength);
    return TESMORA_OK;
}

// Bytes before the container: an offset passed over, or a search for the
// signature, which stops at the first zero byte as the text search does.
size_t Place(tesmora_stream* s, const uint8_t* bytes, size_t length) {
    const Options& o = s->options;
    if (o.container == TESMORA_CONTAINER_PROBE) {
        s->phase = Phase::kGathering;
        return 0;
    }
    if (o.container == TESMORA_CONTAINER_AT_OFFSET) {
        const uint64_t left = o.containerOffset - s->fed;
        const size_t pass = left < length ? static_cast<size_t>(left) : length;
        s->fed += pass;
        if (s->fed == o.containerOffset) {
            s->start = s->fed;
            s->phase = Phase::kGathering;
        }
        return pass;
    }
    static constexpr uint8_t kSignature[4] = {'S', 'Z', 'D', 'D'};
    size_t i = 0;
    while (i < length) {
        const uint8_t b = bytes[i++];
        ++s->fed;
        if (b == 0) {
            s->Fail(TESMORA_ERR_NO_CONTAINER);
            return i;
        }
        if (b == kSignature[s->signatureSeen])
            ++s->signatureSeen;
        else
            s->signatureSeen = b == kSignature[0] ? 1 : 0;
        if (s->signatureSeen == 4) {
            s->start = s->fed - 4;
            std::memcpy(s->gathered, kSignature, 4);
            s->gatheredLength = 4;
            s->phase = Phase::kGathering;
            break;
        }
    }
    return i;
}

}  // namespace

extern "C" {

tesmora_status tesmora_stream_create(const tesmora_options* options, const tesmora_stream_options* stream_options,
                                     tesmora_stream** stream_ret) {
    if (stream_ret == nullptr) return TESMORA_ERR_ARGUMENT;
    *stream_ret = nullptr;
    Options o;
    tesmora_stream_options settings;
    if (!ReadOptions(options, &o) || !ReadStreamOptions(stream_options, &settings)) return TESMORA_ERR_ARGUMENT;
    void* block = o.Allocate(sizeof(tesmora_stream));
    if (block == nullptr) return TESMORA_ERR_NO_MEMORY;
    auto* s = new (block) tesmora_stream;
    s->options = o;
    s->settings = settings;
    s->info.struct_size = sizeof s->info;
    s->info.complete = -1;
    if (o.container == TESMORA_CONTAINER_PROBE) s->phase = Phase::kGathering;
    if (o.container == TESMORA_CONTAINER_AT_OFFSET && o.containerOffset == 0) s->phase = Phase::kGathering;
    *stream_ret = s;
    return TESMORA_OK;
}

tesmora_status tesmora_stream_feed(tesmora_stream* s, const void* data, size_t length) {
    if (s == nullptr || (data == nullptr && length > 0)) return TESMORA_ERR_ARGUMENT;
    if (s->phase == Phase::kFinished) return TESMORA_ERR_ARGUMENT;
    s->given += length;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        switch (s->phase) {
        case Phase::kFailed:
            return s->verdict;
        case Phase::kFinished:
            return TESMORA_ERR_ARGUMENT;
        case Phase::kStopped:
            return TESMORA_OK;
        case Phase::kPlacing: {
            const size_t taken = Place(s, bytes, length);
            bytes += taken;
            length -= taken;
            break;
        }
        case Phase::kGathering: {
            const size_t room = kGatherBytes - s->gatheredLength;
            const size_t take = length < room ? length : room;
            std::memcpy(s->gathered + s->gatheredLength, bytes, take);
            s->gatheredLength += take;
            s->fed += take;
            bytes += take;
            length -= take;
            if (s->gatheredLength == kGatherBytes) {
                const tesmora_status status = StartPixels(s);
                if (status != TESMORA_OK) return status;
            }
            break;
        }
        case Phase::kPixels:
            s->fed += length;
            Expand(s, bytes, length);
            length = 0;
            break;
        }
    }
    return s->phase == Phase::kFailed ? s->verdict : TESMORA_OK;
}

tesmora_status tesmora_stream_finish(tesmora_stream* s, tesmora_info* info) {
    if (s == nullptr || (info != nullptr && !InfoFits(info))) return TESMORA_ERR_ARGUMENT;
    if (s->phase == Phase::kPlacing) s->Fail(TESMORA_ERR_NO_CONTAINER);
    if (s->phase == Phase::kGathering) StartPixels(s);
    if (s->phase == Phase::kPixels) {
        const uint64_t produced = s->lzss.produced;
        const uint64_t pixels = produced > kGrpHeadSize ? produced - kGrpHeadSize : 0;
        // A full-size picture whose stream left more unreached than the limit
        // allows is refused, as tesmora_decode refuses it, before its missing
        // rows are made.
        const bool full = s->sums == nullptr && s->outputCount > 0;
        if (full && CheckLimit(TESMORA_LIMIT_UNREACHED, s->info.pixel_bytes - pixels, s->options.maxUnreachedBytes,
                               &s->info) != TESMORA_OK) {
            s->Fail(TESMORA_ERR_LIMIT);
        } else {
            if (s->outputCount > 0) s->pixels.Finish(!s->options.KeepUnreached());
            // Nothing to make (an empty picture or destination) counts as complete.
            s->info.pixel_bytes_produced = static_cast<uint32_t>(s->outputCount > 0 ? pixels : 0);
            s->info.complete = s->outputCount == 0 || s->info.pixel_bytes_produced == s->info.pixel_bytes ? 1 : 0;
            s->phase = Phase::kFinished;
        }
    }
    if (s->phase == Phase::kStopped) s->phase = Phase::kFinished;
    if (s->settings.total_length == 0 && s->placed)
        s->info.stored_length = s->given > s->info.container_offset ? s->given - s->info.container_offset : 0;
    if (info != nullptr) WriteInfo(s->info, info);
    return s->phase == Phase::kFailed ? s->verdict : TESMORA_OK;
}

void tesmora_stream_destroy(tesmora_stream* s) {
    if (s == nullptr) return;
    const Options o = s->options;
    o.Release(s->sums);
    o.Release(s->row);
    s->~tesmora_stream();
    o.Release(s);
}

}  // extern "C"
