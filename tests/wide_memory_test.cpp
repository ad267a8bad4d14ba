// Pointer-sized arguments on 64-bit hosts: memory-mode lengths and head
// addresses that do not fit in 32 bits, through both kinds of entry point.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include "tests/native_api.h"
#include "tests/temp_files.h"

namespace {

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

constexpr fixtures::NameForm kBothForms[] = {fixtures::NameForm::kAnsi, fixtures::NameForm::kWide};

// Address space only: the first 64 KiB can be used, the rest faults, so a
// read far behind the container shows as a crash.
class Reservation {
public:
    Reservation(size_t size, void* at = nullptr) : size_(size) {
        void* p = mmap(at, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;
        if ((at != nullptr && p != at) || mprotect(p, kUsable, PROT_READ | PROT_WRITE) != 0) {
            munmap(p, size);
            return;
        }
        base_ = static_cast<uint8_t*>(p);
    }
    ~Reservation() {
        if (base_) munmap(base_, size_);
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    uint8_t* base() const { return base_; }
    static constexpr size_t kUsable = 64 * 1024;

private:
    uint8_t* base_ = nullptr;
    size_t size_;
};

TEST(PointerSizedArguments, MemoryLengthsBeyond32BitsAreKeptWhole) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit build";
    const size_t size = size_t{1} << 33;
    Reservation region(size);
    ASSERT_NE(region.base(), nullptr);
    for (fixtures::NameForm form : kBothForms) {
        std::vector<std::string> failures = fixtures::CheckLongMemory(NativeApi(), region.base(), size, form);
        EXPECT_TRUE(failures.empty()) << Join(failures);
    }
}

TEST(PointerSizedArguments, HeadAddressWithZeroLow32BitsIsMemoryMode) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit build";
    TempDir dir;
    // Any free multiple of 2^32 will do; sanitizers keep some ranges to themselves.
    for (uint64_t k = 1; k <= (uint64_t{1} << 14); k = k < 64 ? k + 1 : k * 2) {
        Reservation page(Reservation::kUsable, reinterpret_cast<void*>(static_cast<uintptr_t>(k << 32)));
        if (page.base() == nullptr) continue;
        for (fixtures::NameForm form : kBothForms) {
            std::vector<std::string> failures =
                fixtures::CheckHighHeadAddress(NativeApi(), page.base(), dir.Path(""), form);
            EXPECT_TRUE(failures.empty()) << Join(failures);
        }
        return;
    }
    FAIL() << "no free address at a multiple of 2^32";
}

}  // namespace
