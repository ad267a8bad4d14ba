/*
 * Packs PNG and BMP pictures into GRP images under one shared memory budget. RunPack checks the
 * colour and quantiser options before it plans any file, then lets RunBatch call PackOne for each
 * job. PackOne refuses by header, by definable pixels and by memory before it decodes; ToIndexed
 * then yields indices and a palette, which are encoded and delivered. Each stage frees the buffers
 * of the one before, so the order of the steps also bounds the memory held.
 */
#include <cstdio>

#include "batch.h"
#include "console.h"
#include "bmp.h"
#include "commands.h"
#include "grp_file.h"
#include "i18n.h"
#include "job_io.h"
#include "size_limits.h"
#include "plan.h"
#include "png_file.h"
#include "quantise.h"
#include "resources.h"
#include "text.h"

namespace {

// Shared by all jobs of the run and passed to them as const. The background is 0xRRGGBB; flatten
// is a separate flag because black, 0, is also a valid colour to ask for.
struct PackSettings {
    PictureLimits limits;
    bool flatten = false;
    uint32_t background = 0;
    MemoryBudget* budget = nullptr;
};

std::string Hex6(uint32_t colour) {
    // Eight bytes are exactly enough: "#", six digits and the terminator. The mask keeps it at six
    // digits; 255 gives "#0000FF".
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

// What the picture becomes, with the warnings to report: the one packing
// policy (tesmora_pack) for truecolour, quantising only when asked.
bool ToIndexed(const Options& o, const PackSettings& s, LoadedImage& image, IndexedPicture* picture_ret,
               std::vector<std::string>* warnings, std::string* why_ret) {
    // Indexed sources keep their own indices and palette, so they bypass tesmora_pack and raise no
    // warning.
    if (image.isIndexed) {
        *picture_ret = std::move(image.indexed);
        return true;
    }
    RgbaPicture& t = image.truecolor;
    IndexedPicture& p = *picture_ret;
    p.width = t.width;
    p.height = t.height;
    // One index byte a pixel. Widening the width first makes the product a size_t, so it does not
    // wrap at 32 bits.
    p.pixels.assign(size_t{t.width} * t.height, 0);
    tesmora_info info{};
    info.struct_size = sizeof info;
    const tesmora_status status =
        tesmora_pack(t.rgba.data(), t.rgba.size(), TESMORA_FORMAT_RGBA8, t.width, t.height, 0,
                     s.flatten ? TESMORA_PACK_FLATTEN : 0u, s.background, p.pixels.data(), p.pixels.size(), &info);
    const std::string kind = std::string(_(image.kind)) + ": ";
    if (status == TESMORA_ERR_TRANSPARENT) {
        *why_ret = kind + Explain(status, &info) + _(" (--background COLOUR flattens it)");
        return false;
    }
    // Recorded before the status is examined, so that both ways to success, exact packing and
    // quantising, report the flattening.
    if (info.transparent_pixels)
        warnings->push_back(Format(info.transparent_pixels == 1 ? _("%s pixel that was not opaque flattened onto %s")
                                                                : _("%s pixels that were not opaque flattened onto %s"),
                                   {std::to_string(info.transparent_pixels), Hex6(s.background)}));
    if (status == TESMORA_OK) {
        p.palette.assign(info.palette, info.palette + TESMORA_PALETTE_BYTES);
        return true;
    }
    // Too many colours is the one error that quantising can cure; any other ends here.
    if (status != TESMORA_ERR_COLOURS) {
        *why_ret = kind + Explain(status, &info);
        return false;
    }
    // --dither alone also asks for quantising.
    if (!(o.quantise || o.dither)) {
        *why_ret = kind + Explain(status, &info) +
                   (kHaveQuantiser ? _(" (--quantise reduces them to 256)") : _(" (this tesmora has no quantiser: reduce the colours in an image editor first)"));
        return false;
    }
    if (info.transparent_pixels) {
        // The quantiser gets the colours as tesmora_pack flattened them.
        for (size_t i = 0; i < t.rgba.size(); i += 4) {
            const unsigned a = t.rgba[i + 3];
            // Blends each channel over the background by its alpha; adding 127 rounds to the
            // nearest value. A channel of 200 at alpha 128 over 0 gives (25600 + 127) / 255 = 100.
            // The shifts 16, 8 and 0 pick red, green and blue out of 0xRRGGBB.
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned under = (s.background >> (16 - 8 * k)) & 0xFF;
                t.rgba[i + k] = static_cast<uint8_t>((t.rgba[i + k] * a + under * (255 - a) + 127) / 255);
            }
            // Set after the channel loop, which still needs the old alpha; the quantiser then sees
            // an opaque picture.
            t.rgba[i + 3] = 255;
        }
    }
    if (!QuantisePicture(t, o.dither, picture_ret, why_ret)) {
        *why_ret = kind + *why_ret;
        return false;
    }
    // The count is the one tesmora_pack put in info, so it is the number of colours before the
    // reduction.
    warnings->push_back(Format(o.dither ? _("%s colours quantised to 256 with dithering") : _("%s colours quantised to 256"),
                               {std::to_string(info.colours)}));
    return true;
}

JobResult PackOne(const Options& o, const PackSettings& s, const Job& job) {
    JobResult skipped;
    if (SkipsExisting(job, o.force, &skipped)) return skipped;
    InputFile in;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!OpenJobInput(job, &in, kJudgeBytes, &bytes, &why)) return Failed(job, why);
    // The header's sizes judge the picture before the rest of the file is read.
    uint32_t width = 0, height = 0;
    const bool png = LooksLikePng(bytes.data(), bytes.size());
    const bool known = png ? PngSizeFromPrefix(bytes.data(), bytes.size(), &width, &height)
                           : BmpSizeFromPrefix(bytes.data(), bytes.size(), &width, &height);
    // The size was looked up as BMP for anything that is not PNG; this test discards that result
    // when the signature does not fit.
    if (!png && !LooksLikeBmp(bytes.data(), bytes.size())) return Failed(job, _("not a PNG or BMP picture"));
    // A prefix that does not yield the size is not refused here: the decoders are given the same
    // limits.
    if (known) {
        const std::string refusal = SizeRefusal(width, height, s.limits);
        if (!refusal.empty()) return Failed(job, refusal + Format(_(" (%s raises it)"), {"--max-pixels"}), true);
    }
    // What the file's data can define at all, from its header and length: pixels left undefined
    // count as the pixel bytes a cut GRP stream leaves unreached (INDEX8: one a pixel), refused
    // by the same limit before the picture is allocated.
    uint64_t definable = 0, declared = 0;
    // Needs the total length, so an input whose Size() is 0 skips this test. With the default 64
    // MiB, 67108864 pixels may stay undefined: 100000000 declared and 20000000 definable leave
    // 80000000, which is refused. The subtraction is unsigned and relies on definable not
    // exceeding declared.
    const bool bounded = in.Size() && (png ? PngDefinablePixels(bytes.data(), bytes.size(), in.Size(), &definable, &declared)
                                           : BmpDefinablePixels(bytes.data(), bytes.size(), in.Size(), &definable, &declared));
    if (bounded && declared - definable > s.limits.maxUnreachedBytes)
        return Failed(job,
                      Format(_("cut short: its data can define at most %s of its %s pixels"),
                             {std::to_string(definable), std::to_string(declared)}) +
                          Format(_(" (%s raises it)"), {"--max-unreached"}),
                      true);
    const uint64_t pixels = uint64_t{width} * height;
    // When the length is not known, the whole budget is the bound given to the read.
    const uint64_t fileBytes = in.Size() ? in.Size() : s.budget->Total();
    // The quantiser's share is added whenever it is asked for, since the number of colours is not
    // known before decoding. By the help text's figures, a picture of 1000 by 1000 takes about 21
    // MB, or 29 MB with quantising.
    const uint64_t peak = (in.Size() ? in.Size() : 0) +
                          pixels * (kPackBytesPerPixel + (o.quantise || o.dither ? kQuantiseBytesPerPixel : 0)) +
                          kJobOverheadBytes;
    Reservation memory(s.budget);
    if (!memory.Take(peak))
        return Failed(job,
                      Format(_("too large: packing it takes about %s MiB, above the memory budget of %s MiB "
                               "(--max-memory)"),
                             {std::to_string(peak >> 20), std::to_string(s.budget->Total() >> 20)}),
                      true);
    if (!ReadJobRest(&in, fileBytes, &bytes, &why)) return Failed(job, why);

    LoadedImage image;
    const bool ok = png ? DecodePng(bytes.data(), bytes.size(), &image, &why, s.limits)
                        : DecodeBmp(bytes.data(), bytes.size(), &image, &why, s.limits);
    if (!ok) return Failed(job, why, image.aboveLimit);
    // The decoded picture no longer needs the file's bytes, so they are released before ToIndexed
    // allocates.
    std::vector<uint8_t>().swap(bytes);
    IndexedPicture picture;
    std::vector<std::string> warnings;
    if (!ToIndexed(o, s, image, &picture, &warnings, &why)) return Failed(job, why);
    // Drops the decoded source, up to four bytes a pixel for RGBA, before the encoder builds its
    // output.
    image = LoadedImage();
    std::vector<uint8_t> file;
    if (!EncodeGrp(picture, &file, &why)) return Failed(job, why);
    JobResult done{JobStatus::kDone, "", job.inputName + " -> " + job.outputName};
    if (!warnings.empty()) {
        done.status = JobStatus::kWarned;
        done.message = Format(_("%s: warning: "), {job.inputName});
        // TRANSLATORS: what joins two warnings of one file.
        for (size_t k = 0; k < warnings.size(); ++k) done.message += (k ? _("; ") : "") + warnings[k];
    }
    return DeliverOutput(job, file, o.force, done);
}

// "#RRGGBB" or "RRGGBB".
bool ParseColour(const std::string& text, uint32_t* colour_ret) {
    // At most one "#" is dropped, and the checks for length and digits keep std::stoul from
    // throwing. "#FF8000" gives 0xFF8000; "#F80" is refused.
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    *colour_ret = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    return true;
}

}  // namespace

int RunPack(const Options& o) {
    PlanRules rules{"pack", {".png", ".bmp"}, {".grp"}, true};
    PackSettings settings;
    settings.limits = LimitsFor(o.maxPixels, o.maxUnreached);
    settings.limits.language = MessageLanguage();
    // An empty string means the option was not given, so transparent pixels stay an error.
    if (!o.background.empty()) {
        if (!ParseColour(o.background, &settings.background)) {
            PrintErr("tesmora pack: " + Format(_("--background takes a colour as #RRGGBB, not %s"), {DisplayText(o.background)}) +
                     Format(_(" (see tesmora help %s)"), {"pack"}) + "\n");
            return kExitUsage;
        }
        settings.flatten = true;
    }
    // Refused for the whole run, even if no picture would have needed quantising, rather than
    // failing file by file later.
    if ((o.quantise || o.dither) && !kHaveQuantiser) {
        PrintErr(std::string("tesmora pack: ") + _("this tesmora has no quantiser: --quantise and --dither need libimagequant") +
                 "\n");
        return kExitUsage;
    }
    Plan plan;
    int status = kExitOk;
    if (!MakePlan(o, rules, &plan, &status)) return status;
    if (!RefuseTerminalOutput(o, plan, "pack", &status)) return status;
    MemoryBudget budget(o.maxMemory ? o.maxMemory : DefaultMemoryBudget());
    // The pointer can be set only now, as the budget's size is settled after planning; it must be
    // in place before RunBatch starts any job.
    settings.budget = &budget;
    BatchOptions batch;
    batch.threads = o.threads ? o.threads : DefaultThreads(budget.Total());
    batch.verbosity = o.verbosity;
    batch.doneWord = N_("packed");
    batch.skippedBefore = plan.skippedEntries;
    batch.limitHint = _(" (%s above the limits: see --max-pixels, --max-unreached and --max-memory)");
    return RunBatch(InputNames(plan.jobs), batch, [&](size_t i) { return PackOne(o, settings, plan.jobs[i]); });
}
