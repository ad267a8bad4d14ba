/* A program built against the 1.0 header (packaging/abi/1.0), run against the
 * library of this tree: its structs are 1.0's size and each ends where a page
 * the process may not touch begins, so a library that read or wrote one byte
 * past them would crash here. It must get 1.0's answers. */
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "tesmora/tesmora.h"

static int failures;

#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "old caller: %s (line %d)\n", #cond, __LINE__); \
            ++failures;                                               \
        }                                                             \
    } while (0)

/* `size` bytes that end where an inaccessible page begins. */
static void *AtPageEnd(size_t size) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    unsigned char *two = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (two == MAP_FAILED || mprotect(two + page, page, PROT_NONE) != 0) return NULL;
    return two + page - size;
}

int main(void) {
    enum { kWidth = 40, kHeight = 30 };
    static uint8_t indices[kWidth * kHeight], palette[768], file[4096], pixels[kWidth * kHeight];
    for (int i = 0; i < kWidth * kHeight; ++i) indices[i] = (uint8_t)(i * 7 + i / kWidth);
    for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)(255 - i);
    size_t written = 0;
    CHECK(tesmora_encode(indices, sizeof indices, kWidth, kHeight, 0, palette, file, sizeof file, &written) ==
          TESMORA_OK);

    tesmora_options *options = AtPageEnd(sizeof *options);
    tesmora_info *info = AtPageEnd(sizeof *info);
    if (options == NULL || info == NULL) {
        fprintf(stderr, "old caller: no guarded pages\n");
        return 1;
    }
    memset(options, 0, sizeof *options);
    options->struct_size = sizeof *options;
    memset(info, 0, sizeof *info);
    info->struct_size = sizeof *info;

    CHECK(tesmora_read_info(file, written, options, info) == TESMORA_OK);
    CHECK(info->width == kWidth && info->height == kHeight && info->complete == 1);
    CHECK(info->struct_size == sizeof *info);
    CHECK(memcmp(info->palette, palette, sizeof palette) == 0);
    CHECK(tesmora_decode(file, written, options, TESMORA_FORMAT_INDEX8, 0, 0, pixels, sizeof pixels, info) ==
          TESMORA_OK);
    CHECK(memcmp(pixels, indices, sizeof pixels) == 0);

    /* The fields it knows are read: a limit it sets holds. */
    options->max_width = kWidth - 1;
    CHECK(tesmora_decode(file, written, options, TESMORA_FORMAT_INDEX8, 0, 0, pixels, sizeof pixels, info) ==
          TESMORA_ERR_LIMIT);
    CHECK(info->limit == TESMORA_LIMIT_WIDTH && info->limit_value == kWidth - 1 && info->limit_needed == kWidth);
    char why[200];
    CHECK(tesmora_explain(TESMORA_ERR_LIMIT, info, NULL, why, sizeof why) > 0);
    CHECK(strcmp(why, "too large: width 40 is above the limit of 39") == 0);

    if (failures == 0) printf("abi: a 1.0 caller (options %u bytes, info %u) works against this library\n",
                              (unsigned)sizeof *options, (unsigned)sizeof *info);
    return failures == 0 ? 0 : 1;
}
