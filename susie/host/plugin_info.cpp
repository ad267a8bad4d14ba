#include <cstring>

#include "host/exports.h"
#include "tesmora/version.h"

namespace {

struct InfoText {
    const char* bytes;
    int length;
};

// Text 3 is Shift-JIS and goes to the host as it stands.
constexpr char kTitle[] = "Tesmora GRP image plug-in " TESMORA_VERSION_STRING " (C) 2026 The Tesmora developers";
constexpr char kFileType[] = "\x8B\x59\x89\xE6's GRP File";
static_assert(sizeof kTitle - 1 < 128, "hosts pass 128-byte buffers for the title");

constexpr InfoText kInfoTexts[] = {
    {"00IN", 4},
    {kTitle, sizeof kTitle - 1},
    {"*.grp", 5},
    {kFileType, sizeof kFileType - 1},
};

}  // namespace

extern "C" TESMORA_ENTRY int WINAPI GetPluginInfo(int infono, LPSTR buf, int buflen) {
    if (static_cast<unsigned>(infono) >= sizeof kInfoTexts / sizeof kInfoTexts[0]) return 0;
    if (buflen <= 0) return 0;
    const InfoText& text = kInfoTexts[infono];
    int copied = text.length < buflen ? text.length : buflen;
    std::memcpy(buf, text.bytes, static_cast<size_t>(copied));
    // Terminates the text and clears the rest of the host's buffer.
    if (copied < buflen) std::memset(buf + copied, 0, static_cast<size_t>(buflen - copied));
    return copied;
}
