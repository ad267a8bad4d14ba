/* A program built against the installed libtesmora, as a user of the
 * library writes one: judges a GRP file, decodes it as RGBA and as palette
 * indices, checks that the two agree, and prints the picture's size and a
 * checksum of its RGBA pixels.
 *
 *     cc consumer.c $(pkg-config --cflags --libs tesmora) -o consumer
 *     ./consumer picture.grp
 *
 * Exit status: 0 decoded, 1 not a picture or the decodes disagree, 2 usage
 * or file error. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "tesmora/tesmora.h"

static unsigned char *read_file(const char *name, size_t *length_ret) {
    FILE *file = fopen(name, "rb");
    if (!file) return NULL;
    size_t capacity = 1 << 16, length = 0;
    unsigned char *data = malloc(capacity);
    while (data) {
        length += fread(data + length, 1, capacity - length, file);
        if (length < capacity) break;
        unsigned char *grown = realloc(data, capacity * 2);
        if (!grown) { free(data); data = NULL; break; }
        data = grown;
        capacity *= 2;
    }
    int failed = ferror(file);
    fclose(file);
    if (failed) { free(data); return NULL; }
    *length_ret = length;
    return data;
}

/* FNV-1a: one number to compare between builds and machines. */
static uint32_t fnv1a(const unsigned char *bytes, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; i++) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.grp\n", argv[0]);
        return 2;
    }
    size_t length = 0;
    unsigned char *data = read_file(argv[1], &length);
    if (!data) {
        perror(argv[1]);
        return 2;
    }

    tesmora_info info = {.struct_size = sizeof info};
    tesmora_status status = tesmora_read_info(data, length, NULL, &info);
    size_t rgba_size = 0, index_size = 0;
    if (status == TESMORA_OK) status = tesmora_decoded_size(&info, TESMORA_FORMAT_RGBA8, 0, &rgba_size);
    if (status == TESMORA_OK) status = tesmora_decoded_size(&info, TESMORA_FORMAT_INDEX8, 0, &index_size);
    unsigned char *rgba = malloc(rgba_size + 1), *indices = malloc(index_size + 1);
    if (!rgba || !indices) {
        fprintf(stderr, "%s: out of memory\n", argv[1]);
        return 2;
    }
    if (status == TESMORA_OK)
        status = tesmora_decode(data, length, NULL, TESMORA_FORMAT_RGBA8, 0, 0, rgba, rgba_size, NULL);
    if (status == TESMORA_OK)
        status = tesmora_decode(data, length, NULL, TESMORA_FORMAT_INDEX8, 0, 0, indices, index_size, &info);
    if (status != TESMORA_OK) {
        char why[256];
        tesmora_explain(status, &info, NULL, why, sizeof why);
        fprintf(stderr, "%s: %s\n", argv[1], why);
        return 1;
    }

    /* Every RGBA pixel is its index's palette entry, opaque. */
    size_t pixels = index_size;
    for (size_t i = 0; i < pixels; i++) {
        const unsigned char *entry = info.palette + 3 * (size_t)indices[i], *pixel = rgba + 4 * i;
        if (pixel[0] != entry[0] || pixel[1] != entry[1] || pixel[2] != entry[2] || pixel[3] != 255) {
            fprintf(stderr, "%s: pixel %zu: RGBA %u,%u,%u,%u but index %u is %u,%u,%u\n", argv[1], i,
                    pixel[0], pixel[1], pixel[2], pixel[3], indices[i], entry[0], entry[1], entry[2]);
            return 1;
        }
    }
    printf("libtesmora %s, built with %s\n", tesmora_version(), TESMORA_VERSION_STRING);
    printf("%s: %ux%u, %s, status %s, rgba fnv1a %08x\n", argv[1], (unsigned)info.width,
           (unsigned)info.height, info.complete ? "complete" : "cut", tesmora_status_text(status),
           (unsigned)fnv1a(rgba, rgba_size));
    free(indices);
    free(rgba);
    free(data);
    return 0;
}
