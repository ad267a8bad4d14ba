// A small Windows host: loads tesmora.spi (32-bit) or tesmora.sph (64-bit)
// with LoadLibrary, finds the exports by name and by ordinal, and runs the
// case table through the ANSI and the W entry points as a viewer would,
// freeing the blocks with LocalFree. Prints "N passed, N failed".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/conformance.h"
#include "testing/grp_fixtures.h"
#include "tests/wine_host/loaded_plugin.h"
#if defined(__i386__)
#include "tests/wine_host/misaligned_call.h"
#endif

namespace {

using wine_host::Export;
using wine_host::ResolvePluginApi;
using wine_host::WindowsPath;

// wmain loads one module, resolves its exports into a PluginApi and passes that to the checks,
// which all report through the two counters here. With a locale argument it checks only the
// ordinals and the plugin texts; without one it adds the case table in both name forms, the
// Unicode names, and a part chosen by the build: misaligned stacks on 32-bit x86, large lengths
// and addresses elsewhere. The PluginApi holds bare addresses inside the module, so FreeLibrary
// has to come after the last check.
int passed = 0;
int failed = 0;

// One call counts as one check, however many failures the list holds; an empty list is a pass.
void Check(const std::string& name, const std::vector<std::string>& failures) {
    if (failures.empty()) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAILED %s\n", name.c_str());
    for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
}

void Check(const std::string& name, bool ok, const std::string& detail = "") {
    // A failed condition needs an entry in the list, since an empty list would count as a pass;
    // without a detail the name fills in.
    Check(name, ok ? std::vector<std::string>{} : std::vector<std::string>{detail.empty() ? name : detail});
}

std::string Utf8FromWide(const wchar_t* text) {
    // n includes the terminator, hence n - 1 characters; an empty text and a failed conversion
    // both give an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}



void CheckOrdinals(HMODULE module) {
    // The order is the rule being checked: index 0 is ordinal 1 and index 4, GetPictureW, is
    // ordinal 5. A new export needs its place here and a higher loop limit.
    const char* names[] = {"GetPicture",  "GetPictureInfo",  "GetPluginInfo", "IsSupported",
                           "GetPictureW", "GetPictureInfoW", "IsSupportedW",  "GetPluginInfoW"};
    for (int ordinal = 1; ordinal <= 8; ++ordinal) {
        FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
        // MAKEINTRESOURCEA puts the number where the name pointer would be, which makes
        // GetProcAddress search by ordinal. The null test above the comparison's result matters
        // because two failed lookups would be equal.
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
        Check(std::string("export ") + names[ordinal - 1] + " at ordinal " + std::to_string(ordinal),
              byName != nullptr && byName == byOrdinal);
    }
}

#if defined(__i386__)
// The exports remove their own arguments and work on a stack of any 4-byte
// alignment, the W twins as much as the classic ones.
void CheckMisalignedCalls(HMODULE module) {
    const fixtures::Bytes file = fixtures::PackAsLiterals(fixtures::MakeGrpImage(640, 480));
    std::vector<std::string> failures;
    // Gathers failures from the whole sweep, so that all shifts and exports together make one
    // check. `left` starts at -1, which fails unless the call stores a 0.
    auto call = [&](const char* name, const uint32_t* args, int count, int shift, int want) {
        int left = -1;
        int r = CallMisaligned(reinterpret_cast<void*>(GetProcAddress(module, name)), args, count, shift, &left);
        if (r != want || left != 0)
            failures.push_back("shift " + std::to_string(shift) + ": " + name + " gave " + std::to_string(r) +
                               ", left " + std::to_string(left) + " bytes");
    };
    // Shifts 0, 4, 8 and 12 are all the 4-byte positions within a 16-byte block.
    for (int shift = 0; shift < 16; shift += 4) {
        for (const char* name : {"GetPicture", "GetPictureW"}) {
            HLOCAL info = nullptr, pixels = nullptr;
            // Each argument is one 32-bit stack slot, so pointers are cast to uint32_t and the
            // seven arguments take 28 bytes. Flag 1 says that the first two are an address and a
            // length in memory, which is why the W twin can take the same list.
            const uint32_t args[] = {reinterpret_cast<uint32_t>(file.data()), static_cast<uint32_t>(file.size()),
                                     1, reinterpret_cast<uint32_t>(&info), reinterpret_cast<uint32_t>(&pixels),
                                     0, 0};
            call(name, args, 7, shift, 0);
            // Tested one by one and not by the result, so that a block is freed even when the call
            // gave an unexpected number.
            if (info) LocalFree(info);
            if (pixels) LocalFree(pixels);
        }
        uint8_t record[32];
        const uint32_t infoArgs[] = {reinterpret_cast<uint32_t>(file.data()), static_cast<uint32_t>(file.size()),
                                     1, reinterpret_cast<uint32_t>(record)};
        call("GetPictureInfo", infoArgs, 4, shift, 0);
        call("GetPictureInfoW", infoArgs, 4, shift, 0);
        const uint32_t supportedArgs[] = {reinterpret_cast<uint32_t>(L""), reinterpret_cast<uint32_t>(file.data())};
        call("IsSupported", supportedArgs, 2, shift, 1);
        call("IsSupportedW", supportedArgs, 2, shift, 1);
        char text[256];
        const uint32_t pluginArgs[] = {3, reinterpret_cast<uint32_t>(text), sizeof text};
        // 15 is the length of the file type in either language, so this holds under any of the
        // tested locales: four Shift-JIS bytes or "Giga", then the 11 of "'s GRP File".
        call("GetPluginInfo", pluginArgs, 3, shift, 15);
    }
    Check("stdcall exports on misaligned stacks", failures);
}
#else
// Address space only, as a host that maps a large file would hand it over:
// the first 64 KiB are usable, the rest faults if read.
uint8_t* Reserve(size_t size, void* at = nullptr) {
    // With an address given, a range already in use yields null, and the caller can try another.
    void* p = VirtualAlloc(at, size, MEM_RESERVE, PAGE_NOACCESS);
    if (p == nullptr) return nullptr;
    if (VirtualAlloc(p, 64 * 1024, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        // MEM_RELEASE takes the base address and size 0 and gives back the whole reservation,
        // committed part included.
        VirtualFree(p, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<uint8_t*>(p);
}

// Lengths and addresses that do not fit in 32 bits reach the module whole.
void CheckPointerSizedArguments(const fixtures::PluginApi& api, const std::string& dir) {
    // 2^33 has only zeros in its low 32 bits, so a length cut to 32 bits would arrive as 0.
    const size_t size = size_t{1} << 33;
    uint8_t* region = Reserve(size);
    Check("reserve 8 GiB of address space", region != nullptr);
    if (region) {
        for (fixtures::NameForm form : {fixtures::NameForm::kAnsi, fixtures::NameForm::kWide})
            Check("memory lengths beyond 32 bits", fixtures::CheckLongMemory(api, region, size, form));
        VirtualFree(region, 0, MEM_RELEASE);
    }
    uint8_t* page = nullptr;
    // Tries 4 GiB, 8 GiB and so on up to 63 times 4 GiB and stops at the first free one. The low
    // half of such an address is zero, so a pointer cut to 32 bits would look like null.
    for (uint64_t k = 1; k < 64 && page == nullptr; ++k)
        page = Reserve(64 * 1024, reinterpret_cast<void*>(static_cast<uintptr_t>(k << 32)));
    Check("reserve a page at a multiple of 2^32", page != nullptr);
    if (page) {
        for (fixtures::NameForm form : {fixtures::NameForm::kAnsi, fixtures::NameForm::kWide})
            Check("head above 4 GiB", fixtures::CheckHighHeadAddress(api, page, dir, form));
        VirtualFree(page, 0, MEM_RELEASE);
    }
}
#endif

// The file type (text 3) a viewer lists: Japanese in Shift-JIS where the ANSI
// code page is 932, in UTF-16 where the UI language is Japanese; English for
// everyone else. `japanese` says which the test's locale is.
void CheckPluginInfo(const fixtures::PluginApi& api, HMODULE module, bool japanese) {
    char buf[256];
    std::memset(buf, '#', sizeof buf);
    // The result leaves out the terminator but the comparison includes it: 4 is returned and 5
    // bytes are compared.
    Check("plugin info 0", api.getPluginInfo(0, buf, sizeof buf) == 4 && std::memcmp(buf, "00IN\0", 5) == 0);
    Check("plugin info 2", api.getPluginInfo(2, buf, sizeof buf) == 5 && std::memcmp(buf, "*.grp\0", 6) == 0);
    if (japanese)
        Check("plugin info 3 in code page 932", GetACP() == 932 && api.getPluginInfo(3, buf, sizeof buf) == 15 &&
                                                    std::memcmp(buf, "\x8B\x59\x89\xE6's GRP File\0", 16) == 0);
    else
        Check("plugin info 3 in English", GetACP() != 932 && api.getPluginInfo(3, buf, sizeof buf) == 15 &&
                                              std::memcmp(buf, "Giga's GRP File\0", 16) == 0);
    using InfoW = int(WINAPI*)(int, wchar_t*, int);
    // PluginApi has no member for this export, so it is looked up here.
    const auto infoW = Export<InfoW>(module, "GetPluginInfoW");
    Check("GetPluginInfoW exported", infoW != nullptr);
    if (infoW) {
        wchar_t wide[64];
        const std::wstring type = japanese ? L"\u622F\u753B's GRP File" : L"Giga's GRP File";
        // The W text follows the UI language and the ANSI text the code page, two separate
        // settings, so each is tested against `japanese` on its own.
        const bool uiJapanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
        std::fill(wide, wide + 64, L'#');
        // Called ahead of the check so that the count and the text can go into the check's name.
        const int got = infoW(3, wide, 64);
        // The last unit was '#' and must now be 0, although the text is only 13 units in Japanese
        // and 15 in English: the call has to write behind the text too.
        Check("plugin info W 3 by the UI language (UI language " + std::to_string(GetUserDefaultUILanguage()) +
                  ", " + std::to_string(got) + " units: " + Utf8FromWide(wide) + ")",
              uiJapanese == japanese && got == static_cast<int>(type.size()) && std::wstring(wide) == type &&
                  wide[63] == 0);
        std::fill(wide, wide + 64, L'#');
        Check("plugin info W 2", infoW(2, wide, 64) == 5 && std::wstring(wide) == L"*.grp");
        Check("plugin info W title", infoW(1, wide, 64) > 0 && std::wstring(wide).rfind(L"Tesmora", 0) == 0);
        std::fill(wide, wide + 64, L'#');
        // With room for 2 units the answer is 2 and unit 2 keeps its '#', so no terminator lands
        // behind the given length.
        Check("plugin info W cut", infoW(3, wide, 2) == 2 && wide[2] == L'#');
        Check("plugin info W 4 touches nothing", infoW(4, wide + 10, 4) == 0 && wide[10] == L'#');
    }
    int titleLength = api.getPluginInfo(1, buf, 128);
    Check("plugin title", titleLength > 0 && titleLength < 128 && std::strncmp(buf, "Tesmora", 7) == 0);
    // Refilled because the title has overwritten the marks; both checks below look for a '#' that
    // survived.
    std::memset(buf, '#', sizeof buf);
    Check("plugin info 4 touches nothing", api.getPluginInfo(4, buf, sizeof buf) == 0 && buf[0] == '#');
    Check("plugin info cut", api.getPluginInfo(0, buf, 2) == 2 && buf[2] == '#');
}

// The Unicode-name cases prove something only if this process's ANSI code
// page really lacks characters of each name.
void CheckNamesLieOutsideTheCodePage() {
    std::vector<std::string> failures;
    for (const std::string& name : fixtures::UnicodeNames()) {
        const fixtures::WideString wide = fixtures::WideFromUtf8(name);
        char ansi[512];
        BOOL usedDefault = FALSE;
        // Without WC_NO_BEST_FIT_CHARS a look-alike letter could stand in for a missing one and
        // the flag would stay FALSE. One character that can't be converted is enough to set it.
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, ansi, sizeof ansi, nullptr,
                            &usedDefault);
        if (!usedDefault) failures.push_back(name + " fits code page " + std::to_string(GetACP()));
    }
    Check("unicode names lie outside the ANSI code page", failures);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: wine_host MODULE WORKDIR [ja|en]\n");
        return 2;
    }
    const std::string modulePath = WindowsPath(Utf8FromWide(argv[1]));
    const std::string dir = WindowsPath(Utf8FromWide(argv[2]));
    // The result is not needed: the folder may be there from an earlier run.
    CreateDirectoryW(fixtures::WideFromUtf8(dir).c_str(), nullptr);

    HMODULE module = LoadLibraryW(fixtures::WideFromUtf8(modulePath).c_str());
    if (module == nullptr) {
        std::printf("cannot load %s (error %lu)\n0 passed, 1 failed\n", modulePath.c_str(), GetLastError());
        return 1;
    }
    const fixtures::PluginApi api = ResolvePluginApi(module);
    CheckOrdinals(module);
    // This run needs only GetPluginInfo; if that is missing, CheckOrdinals has already counted the
    // failure, so the exit code is still 1.
    if (argc > 3) {
        // Only the texts that depend on the locale, under the one named.
        if (api.getPluginInfo) CheckPluginInfo(api, module, std::wstring(argv[3]) == L"ja");
        std::printf("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }
    // The checks below call through these pointers without testing them, so a null one has to stop
    // the run here.
    if (!api.getPluginInfo || !api.isSupported || !api.getPictureInfo || !api.getPicture || !api.isSupportedW ||
        !api.getPictureInfoW || !api.getPictureW) {
        std::printf("exports missing\n%d passed, %d failed\n", passed, failed + 1);
        return 1;
    }
    // With no locale named, the process's own code page decides which texts to expect.
    CheckPluginInfo(api, module, GetACP() == 932);
    for (fixtures::NameForm form : {fixtures::NameForm::kAnsi, fixtures::NameForm::kWide}) {
        const std::string suffix = form == fixtures::NameForm::kWide ? " [W]" : "";
        for (const fixtures::FileCase& c : fixtures::StandardCases())
            Check("case " + c.name + suffix, fixtures::CheckCase(api, c, dir + "\\case.grp", form));
        Check("call options" + suffix, fixtures::CheckCallOptions(api, dir, form));
    }
    CheckNamesLieOutsideTheCodePage();
    Check("unicode names", fixtures::CheckUnicodeNames(api, dir));
#if defined(__i386__)
    CheckMisalignedCalls(module);
#else
    CheckPointerSizedArguments(api, dir);
#endif

    FreeLibrary(module);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
