/* libtesmora: reading and writing GRP images.
 *
 * A GRP file is an SZDD container (a 14-byte header, then an LZSS stream)
 * whose expanded content is an 8-bit palettised picture: "GRP", a depth byte,
 * one unread byte, a 256-entry RGB palette, width and height (little-endian,
 * 32 bits each), then one palette index per pixel, rows top to bottom.
 *
 * The library decides once, for every caller, whether a file is a picture
 * and why not: the Susie plug-in, the tesmora tool and every front-end give
 * the same verdict in the same words.
 *
 * Decoding in two steps, as libspng does:
 *
 *     tesmora_info info = {.struct_size = sizeof info};
 *     size_t size;
 *     tesmora_status s = tesmora_read_info(data, length, NULL, &info);
 *     if (s != TESMORA_OK) { char why[160]; tesmora_explain(s, &info, NULL, why, sizeof why); ... }
 *     tesmora_decoded_size(&info, TESMORA_FORMAT_RGBA8, 0, &size);
 *     void *pixels = malloc(size);
 *     s = tesmora_decode(data, length, NULL, TESMORA_FORMAT_RGBA8, 0, 0, pixels, size, &info);
 *
 * NULL options mean the defaults, which refuse pictures above the default
 * limits (TESMORA_ERR_LIMIT); a tesmora_options names other limits, where the
 * container starts and whether pixels a cut stream does not reach are written.
 *
 * Growing without breaking: tesmora_info and tesmora_options begin with
 * struct_size, which the caller sets to sizeof the struct as its header
 * declares it. The library reads and writes only the first min(struct_size,
 * its own size) bytes, so a program built against this header keeps working
 * when fields are added at the end; fields it cannot see take their defaults
 * (an info's are not written). A struct_size below the struct's size in 1.0
 * (TESMORA_OPTIONS_SIZE_1_0, TESMORA_INFO_SIZE_1_0) or above
 * TESMORA_STRUCT_SIZE_MAX is refused with TESMORA_ERR_ARGUMENT before a byte
 * behind struct_size is read.
 *
 * Conventions: every function takes pointers and lengths, never a file name;
 * none keeps a pointer after it returns, allocates anything the caller must
 * free, or uses global state, so all of them may be called from any number
 * of threads at once. Working memory comes from the options' allocator where
 * a call takes options (tesmora_options.allocate), else from malloc, and is
 * given back before the call returns. No function aborts, throws or reads or writes outside
 * the buffers it is given, whatever the bytes hold.
 */
#ifndef TESMORA_TESMORA_H
#define TESMORA_TESMORA_H

#include <stddef.h>
#include <stdint.h>

#include "tesmora/version.h"

#if defined(_WIN32) && defined(TESMORA_SHARED)
#define TESMORA_API __declspec(dllimport)
#elif defined(__GNUC__)
#define TESMORA_API __attribute__((visibility("default")))
#else
#define TESMORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What a call found. TESMORA_OK is 0; every other value names one reason a
 * file is not a picture, or one way a call was wrong. New reasons may be
 * added at the end in later versions. */
typedef enum tesmora_status {
    TESMORA_OK = 0,
    /* No "SZDD" signature among the first 2048 bytes (text search: bytes from
     * the first zero byte on do not count), or the 14-byte container header
     * behind it is cut short. */
    TESMORA_ERR_NO_CONTAINER = 1,
    /* An SZDD container, but its stream does not start with the literal
     * letters "GRP": some other compressed file. */
    TESMORA_ERR_NOT_GRP = 2,
    /* The declared expanded length is smaller than the 781-byte image head. */
    TESMORA_ERR_IMAGE_TOO_SHORT = 3,
    /* The stream ends before it has produced the whole 781-byte head. */
    TESMORA_ERR_HEAD_CUT = 4,
    /* The depth byte is not 8 (tesmora_info.depth holds it). */
    TESMORA_ERR_DEPTH = 5,
    /* Width or height above 2^31 - 1: no DIB can describe the picture. */
    TESMORA_ERR_DIMENSIONS = 6,
    /* width x height, or the rows padded to 4 bytes, do not fit in 32 bits. */
    TESMORA_ERR_SIZE_OVERFLOW = 7,
    /* The pixels need more bytes than the declared expanded length holds
     * behind the head (tesmora_info.pixel_bytes vs pixel_bytes_held). */
    TESMORA_ERR_PIXELS_EXCEED = 8,
    /* Memory is not available: the declared expanded length 2^32 - 1 can
     * never be held, or an allocation of the call failed. */
    TESMORA_ERR_NO_MEMORY = 9,
    /* A null pointer where data is needed, an unknown format or flag. */
    TESMORA_ERR_ARGUMENT = 10,
    /* A row stride smaller than one row of the chosen format. */
    TESMORA_ERR_STRIDE = 11,
    /* The output buffer is smaller than tesmora_decoded_size or
     * tesmora_encode_bound asks for. */
    TESMORA_ERR_BUFFER_SIZE = 12,
    /* The picture to encode does not fit a GRP file (its expanded image must
     * fit the container's 32-bit length). */
    TESMORA_ERR_TOO_LARGE = 13,
    /* The picture is above a limit of the options (tesmora_info.limit names
     * which, limit_value and limit_needed the numbers). */
    TESMORA_ERR_LIMIT = 14,
    /* tesmora_pack: the picture has more than 256 colours (tesmora_info.colours
     * counts them); it needs quantising first. */
    TESMORA_ERR_COLOURS = 15,
    /* tesmora_pack: the picture has pixels that are not opaque
     * (tesmora_info.transparent_pixels counts them), which a GRP image
     * cannot hold; TESMORA_PACK_FLATTEN blends them onto a background. */
    TESMORA_ERR_TRANSPARENT = 16
} tesmora_status;

/* Pixel formats of tesmora_decode. */
typedef enum tesmora_format {
    TESMORA_FORMAT_INDEX8 = 1, /* one palette index a pixel */
    TESMORA_FORMAT_RGB8 = 2,   /* red, green, blue: 3 bytes a pixel */
    TESMORA_FORMAT_RGBA8 = 3   /* red, green, blue, alpha 255: 4 bytes a pixel */
} tesmora_format;

/* Flags of tesmora_decode. */
#define TESMORA_DECODE_BOTTOM_UP 1u /* last picture row first, as in a DIB */

/* Where the SZDD container starts (tesmora_options.container). */
typedef enum tesmora_container {
    /* As tesmora_probe finds it: "SZDD" among the first 2048 bytes (text
     * search), and the stream's first literals "GRP". The default. */
    TESMORA_CONTAINER_PROBE = 0,
    /* The first "SZDD" before the data's first zero byte, however far in (a
     * text search, as the probe's); the letters are not checked: the head's
     * depth and sizes judge the rest. */
    TESMORA_CONTAINER_SEARCH = 1,
    /* At tesmora_options.container_offset, whatever its first bytes hold:
     * neither the signature nor the letters are checked. */
    TESMORA_CONTAINER_AT_OFFSET = 2
} tesmora_container;

/* How far tesmora_read_info judges (tesmora_options.judge); tesmora_decode
 * always judges in full. */
typedef enum tesmora_judge {
    /* Everything tesmora_decode would, and how many pixel bytes the stream
     * really gives (tesmora_info.complete). The default. */
    TESMORA_JUDGE_ALL = 0,
    /* Everything but the count: the container, the head, the sizes and the
     * limits, from the first bytes only; complete is -1. */
    TESMORA_JUDGE_PICTURE = 1,
    /* The head alone, as the stream's first bytes give it: depth, width,
     * height and palette. The declared expanded length is not looked at and
     * neither are the sizes or the limits. */
    TESMORA_JUDGE_HEAD = 2,
    /* The container alone: where it starts and its declared expanded length. */
    TESMORA_JUDGE_CONTAINER = 3
} tesmora_judge;

/* Flags of tesmora_options. */
/* Pixels a cut stream does not reach are left as the output buffer has them
 * (a zero-filled INDEX8 buffer already says index 0), instead of being
 * written as index 0: a hostile file then costs no more than its stream. */
#define TESMORA_OPTION_KEEP_UNREACHED 1u

/* A limit of tesmora_options: 0 means the default, TESMORA_NO_LIMIT none. */
#define TESMORA_NO_LIMIT UINT64_MAX
/* The default limits protect a program that never thought about them, and
 * let through every picture a GRP viewer has a use for. */
#define TESMORA_DEFAULT_MAX_WIDTH 32768u          /* libavif's dimension limit */
#define TESMORA_DEFAULT_MAX_HEIGHT 32768u
#define TESMORA_DEFAULT_MAX_PIXELS 178956970u     /* Pillow's DecompressionBombError */
#define TESMORA_DEFAULT_MAX_OUTPUT_BYTES 1073741824u /* 1 GiB of decoded pixels */
/* A cut stream leaves pixels it does not reach: no more than 64 MiB of them,
 * so a small file cannot make its reader allocate a large picture. */
#define TESMORA_DEFAULT_MAX_UNREACHED_BYTES 67108864u

/* Which limit a TESMORA_ERR_LIMIT names (tesmora_info.limit). */
typedef enum tesmora_limit {
    TESMORA_LIMIT_NONE = 0,
    TESMORA_LIMIT_WIDTH = 1,
    TESMORA_LIMIT_HEIGHT = 2,
    TESMORA_LIMIT_PIXELS = 3,
    TESMORA_LIMIT_OUTPUT_BYTES = 4,
    /* The pixel bytes the stream does not reach (tesmora_options.max_unreached_bytes). */
    TESMORA_LIMIT_UNREACHED = 5
} tesmora_limit;

/* How to read a file. Set struct_size, leave the rest zero for the defaults:
 *     tesmora_options options = {.struct_size = sizeof options};
 *     options.max_pixels = 1u << 20;
 * A null pointer to options means the defaults. A struct larger than this
 * version knows (from a later header) is taken when the fields it does not
 * know are zero, and refused with TESMORA_ERR_ARGUMENT when one is set. */
/* struct_size of a tesmora_options as 1.0 declared it (up to allocator_context). */
#define TESMORA_OPTIONS_SIZE_1_0 (56 + 3 * sizeof(void *))
/* struct_size of a tesmora_info as 1.0 declared it. */
#define TESMORA_INFO_SIZE_1_0 856u
/* No struct of the library will grow beyond this: a larger struct_size is a
 * caller's mistake, refused without reading behind the known fields. */
#define TESMORA_STRUCT_SIZE_MAX 4096u

typedef struct tesmora_options {
    uint32_t struct_size;       /* sizeof(tesmora_options) */
    uint32_t flags;             /* TESMORA_OPTION_* */
    uint32_t container;         /* a tesmora_container */
    uint32_t judge;             /* a tesmora_judge, for tesmora_read_info */
    uint64_t container_offset;  /* with TESMORA_CONTAINER_AT_OFFSET */
    uint64_t max_width;         /* limits: 0 the default, TESMORA_NO_LIMIT none */
    uint64_t max_height;
    uint64_t max_pixels;        /* width x height */
    uint64_t max_output_bytes;  /* what tesmora_decode writes into, in its format and stride */
    /* Where every block a call takes comes from (tesmora_decode's 68 KiB
     * window, tesmora_decode_scaled's rows, tesmora_encode_with's working
     * memory): both null for malloc and free. allocate returns a block
     * aligned as malloc's, or null when it has no memory; each block is given
     * back through release before the call returns. */
    void *(*allocate)(void *context, size_t size);
    void (*release)(void *context, void *block);
    void *allocator_context;
    /* Since 1.1. The pixel bytes a cut stream may leave unreached, judged
     * before any pixel is written (0 the default 64 MiB, TESMORA_NO_LIMIT
     * none): by tesmora_read_info from the count, or with
     * TESMORA_JUDGE_PICTURE from the most its bytes could give (17 stream
     * bytes, a flag byte and eight matches, expand to at most 144: a 200-byte
     * stream reaches no further than 1,692 bytes); by tesmora_decode from the
     * count. Not a limit of tesmora_decode_scaled, whose cost follows its
     * stream. */
    uint64_t max_unreached_bytes;
} tesmora_options;

/* Sizes of the format. */
#define TESMORA_PROBE_BYTES 2048 /* tesmora_probe looks no further */
#define TESMORA_CONTAINER_HEADER_BYTES 14 /* the SZDD header: signature, 6 bytes, expanded length */
/* The first bytes that settle whether data holds a container where
 * TESMORA_CONTAINER_PROBE looks (TESMORA_JUDGE_CONTAINER's verdict): the
 * probe's bytes, and the header behind a signature at their very end. */
#define TESMORA_VERDICT_BYTES (TESMORA_PROBE_BYTES + TESMORA_CONTAINER_HEADER_BYTES)
#define TESMORA_HEAD_BYTES 781   /* the expanded image head: letters, depth, palette, sizes */
#define TESMORA_PALETTE_BYTES 768
#define TESMORA_MAX_DIMENSION 0x7FFFFFFFu

/* Flags of tesmora_info. */
#define TESMORA_INFO_EMPTY 1u /* width or height is 0: a picture with no pixels */

/* What tesmora_read_info and tesmora_decode found. The caller sets
 * struct_size to sizeof(tesmora_info); the call fills the rest. Fields a
 * failed call did not reach are 0; the ones a reason names are set (depth
 * for TESMORA_ERR_DEPTH, the pixel counts for TESMORA_ERR_PIXELS_EXCEED,
 * head_bytes_produced for TESMORA_ERR_HEAD_CUT, limit, limit_value and
 * limit_needed for TESMORA_ERR_LIMIT); pixel_bytes is 0 after
 * TESMORA_ERR_DIMENSIONS and TESMORA_ERR_SIZE_OVERFLOW. */
typedef struct tesmora_info {
    uint32_t struct_size;        /* set by the caller: sizeof(tesmora_info) */
    uint32_t flags;              /* TESMORA_INFO_* */
    uint32_t width;
    uint32_t height;
    int32_t depth;               /* bits per pixel as the head gives it (signed byte) */
    uint32_t expanded_length;    /* from the container header */
    uint32_t pixel_bytes;        /* width x height: pixel bytes the picture needs */
    uint32_t pixel_bytes_held;   /* expanded_length - 781: pixel bytes the image can hold */
    uint32_t pixel_bytes_produced; /* pixel bytes the stream really produces (<= pixel_bytes) */
    uint32_t head_bytes_produced;  /* head bytes the stream produces (<= 781) */
    int32_t complete;            /* 1 every pixel is produced, 0 a cut stream, -1 not counted */
    uint32_t limit;              /* the tesmora_limit a TESMORA_ERR_LIMIT names */
    uint64_t limit_value;        /* that limit */
    uint64_t limit_needed;       /* what the picture needs of it */
    uint64_t container_offset;   /* where the container starts in the data */
    uint64_t stored_length;      /* the data's length from the container on */
    uint8_t palette[TESMORA_PALETTE_BYTES]; /* red, green, blue for each of 256 entries */
    uint32_t colours;            /* tesmora_pack: distinct colours of the picture */
    uint32_t transparent_pixels; /* tesmora_pack: pixels whose alpha is below 255 */
} tesmora_info;

/* The library's version, "MAJOR.MINOR.PATCH", as TESMORA_VERSION_STRING was
 * when the library was built. */
TESMORA_API const char *tesmora_version(void);

/* The same as a number, TESMORA_VERSION_NUMBER as it was when the library
 * was built: a program may compare it with the header it was built against. */
TESMORA_API uint32_t tesmora_version_number(void);

/* A short English text for `status` ("not a GRP image", ...), never null;
 * "unknown status" for a value this version does not know. */
TESMORA_API const char *tesmora_status_text(tesmora_status status);

/* The name of `status` as the enum spells it without "TESMORA_" ("OK",
 * "ERR_NOT_GRP", ...), for bindings that mirror the enum; null for a value
 * this version does not know. */
TESMORA_API const char *tesmora_status_name(tesmora_status status);

/* A one-line sentence for the outcome of tesmora_read_info or tesmora_decode,
 * with the numbers `info` holds ("truncated: the stream ends after 300 bytes
 * of the 781-byte head"); for TESMORA_OK a summary of the picture.
 * `language` is a BCP 47 tag or a locale name ("ja", "ja_JP.UTF-8"); null,
 * or one the library has no words for, gives English. The text is UTF-8.
 * Writes at most `capacity` bytes including the terminating zero (nothing
 * when capacity is 0, or text is null). Returns the length of the whole
 * sentence, as snprintf does. `info` may be null: the status text is used. */
TESMORA_API size_t tesmora_explain(tesmora_status status, const tesmora_info *info, const char *language,
                                   char *text, size_t capacity);

/* 1 when the first bytes look like a GRP file, else 0: an "SZDD" signature
 * among the first 2048 bytes and the letters "GRP" as the stream's first
 * literals. Only min(length, 2048) bytes are read; missing bytes count as
 * zero. The same answer as the plug-in's IsSupported. data may be null only
 * when length is 0. */
TESMORA_API int tesmora_probe(const void *data, size_t length);

/* Judges a file held in memory as tesmora_decode would, without producing
 * pixels, as far as options->judge says (by default: the container, the
 * head, the sizes, the limits, and how many pixel bytes the stream really
 * gives, counted from token lengths alone at a small fraction of a decode's
 * cost). On TESMORA_OK, info holds the width, height, palette and whether the
 * stream is complete. Returns any status from TESMORA_ERR_NO_CONTAINER to
 * TESMORA_ERR_NO_MEMORY or TESMORA_ERR_LIMIT, or TESMORA_ERR_ARGUMENT when
 * info is null or its struct_size one the growth rule above refuses, the
 * options are not valid, or data is null with a nonzero length. */
TESMORA_API tesmora_status tesmora_read_info(const void *data, size_t length, const tesmora_options *options,
                                             tesmora_info *info);

/* Judges a width x height picture by the limits of `options` (width, height,
 * then pixels) as tesmora_read_info judges a file's head: TESMORA_OK, or
 * TESMORA_ERR_LIMIT with info's limit, limit_value and limit_needed set; info
 * also gets the width and height (clamped to 32 bits), so tesmora_explain
 * gives the sentence. For a caller that learns a picture's size from another
 * format's header. TESMORA_ERR_ARGUMENT as for tesmora_read_info. */
TESMORA_API tesmora_status tesmora_check_limits(uint64_t width, uint64_t height, const tesmora_options *options,
                                                tesmora_info *info);

/* The smallest row stride of `format` for `width` pixels, in *stride_ret.
 * TESMORA_ERR_ARGUMENT for an unknown format or a null stride_ret,
 * TESMORA_ERR_SIZE_OVERFLOW when it does not fit a size_t. */
TESMORA_API tesmora_status tesmora_min_stride(uint32_t width, tesmora_format format,
                                              size_t *stride_ret);

/* The bytes tesmora_decode writes into for the picture `info` describes, in
 * `format` with rows `stride` bytes apart (0: the smallest stride):
 * stride x (height - 1) + one row, or 0 for an empty picture.
 * TESMORA_ERR_STRIDE when stride is nonzero and below the smallest,
 * TESMORA_ERR_SIZE_OVERFLOW when the size does not fit a size_t. */
TESMORA_API tesmora_status tesmora_decoded_size(const tesmora_info *info, tesmora_format format,
                                                size_t stride, size_t *size_ret);

/* Decodes the GRP file at data into out: width x height pixels of `format`,
 * rows `stride` bytes apart (0: the smallest stride), top row first unless
 * flags has TESMORA_DECODE_BOTTOM_UP. Pixels a cut stream does not reach are
 * index 0 (palette entry 0 in RGB8 and RGBA8), as a viewer shows them, or
 * left as they are with TESMORA_OPTION_KEEP_UNREACHED; the bytes between the
 * end of a row and the next row's start are not written. out_length must be
 * at least what tesmora_decoded_size gives, and that size no more than
 * options->max_output_bytes. info, when not null, receives what
 * tesmora_read_info would with TESMORA_JUDGE_ALL; when the file is a picture
 * but the call is refused (TESMORA_ERR_ARGUMENT, _STRIDE, _BUFFER_SIZE,
 * _LIMIT) it still holds the width, height and palette, so a caller may pass
 * no buffer to learn the size without a second pass over the stream, and
 * complete is -1. Returns the statuses of tesmora_read_info, and
 * TESMORA_ERR_ARGUMENT (unknown format or flag, out null while pixels are to
 * be written), TESMORA_ERR_STRIDE, TESMORA_ERR_BUFFER_SIZE,
 * TESMORA_ERR_NO_MEMORY (the 68 KiB working window could not be had).
 * Nothing is written to out unless the file is judged a picture and the
 * buffer is large enough. */
TESMORA_API tesmora_status tesmora_decode(const void *data, size_t length, const tesmora_options *options,
                                          tesmora_format format, uint32_t flags, size_t stride, void *out,
                                          size_t out_length, tesmora_info *info);

/* Decodes the GRP file at data scaled to dst_width x dst_height pixels of
 * `format` (RGB8 or RGBA8), rows `stride` bytes apart (0: the smallest
 * stride), top row first: what a thumbnail needs, at the cost of the
 * thumbnail. Each destination pixel is the exact area-weighted mean (a box
 * filter) of the source pixels it covers, colours through the palette, in
 * integers rounded to nearest; the same as tesmora_decode in RGB8 followed by
 * that filter, to the last bit. The picture's rows pass one by one: memory is
 * the destination's and a few of its rows (48 bytes a destination column, 64
 * with the row kept below) besides the 68 KiB window, never the picture's:
 * for a picture up to 16384 pixels wide one source row is kept, so that a run
 * of rows alike is folded once, and up to 8224 wide 16 bytes of sums a source
 * column besides (128 KiB at most). Pixels a cut stream does
 * not reach are palette entry 0 at no cost (TESMORA_OPTION_KEEP_UNREACHED
 * does not apply). Width and height need not keep the picture's aspect; a
 * destination larger than the picture repeats its pixels.
 *
 * The limits of the options apply to the destination (width, height, pixels,
 * the bytes written); the source is held to what the format allows, so a
 * file declaring 65535 x 65535 with a short stream is scaled in the time its
 * stream takes. An empty picture (TESMORA_INFO_EMPTY), or a destination of 0
 * width or height, writes nothing and returns TESMORA_OK. info, as for
 * tesmora_decode, receives what tesmora_read_info would with
 * TESMORA_JUDGE_ALL; a TESMORA_ERR_LIMIT names the destination's numbers in
 * limit_value and limit_needed. Returns the statuses of tesmora_decode;
 * TESMORA_ERR_ARGUMENT also for TESMORA_FORMAT_INDEX8. */
TESMORA_API tesmora_status tesmora_decode_scaled(const void *data, size_t length, const tesmora_options *options,
                                                 tesmora_format format, uint32_t dst_width, uint32_t dst_height,
                                                 size_t stride, void *out, size_t out_length, tesmora_info *info);

/* The most bytes of the data, from its start, that tesmora_decode reads for
 * the picture `info` describes (as tesmora_read_info filled it), in
 * *bytes_ret: the container's offset and header, and the longest stream that
 * expands to the head and pixel_bytes pixels (each byte a literal, a flag
 * byte for every eight). Where the sizes were not judged (TESMORA_JUDGE_HEAD
 * or _CONTAINER) the declared expanded length counts instead. A program that
 * reads a file in pieces needs no more than this (UINT64_MAX when it does not
 * fit). TESMORA_ERR_ARGUMENT for a null pointer or an info whose struct_size
 * the growth rule refuses. Since 1.1. */
TESMORA_API tesmora_status tesmora_stream_bound(const tesmora_info *info, uint64_t *bytes_ret);

/* The largest GRP file tesmora_encode can write for a width x height picture,
 * in *bound_ret. TESMORA_ERR_TOO_LARGE when the picture cannot be a GRP
 * file, TESMORA_ERR_ARGUMENT when bound_ret is null. */
TESMORA_API tesmora_status tesmora_encode_bound(uint32_t width, uint32_t height, size_t *bound_ret);

/* Writes a GRP file of the width x height indices at `indices` (rows
 * `stride` bytes apart, top row first; 0: width) and the 768-byte palette
 * into out, which holds out_capacity bytes; its length goes to
 * *written_ret. The file expands, with any SZDD expander, to the GRP image
 * itself, and decodes to the same indices and palette. TESMORA_ERR_ARGUMENT
 * for a null pointer, TESMORA_ERR_STRIDE, TESMORA_ERR_TOO_LARGE,
 * TESMORA_ERR_BUFFER_SIZE when out_capacity is below tesmora_encode_bound
 * and the file does not fit, TESMORA_ERR_NO_MEMORY. The file is written
 * straight into out; the search for matches takes about 16 bytes a pixel of
 * working memory from malloc, given back before the call returns. */
TESMORA_API tesmora_status tesmora_encode(const uint8_t *indices, size_t indices_length,
                                          uint32_t width, uint32_t height, size_t stride,
                                          const uint8_t *palette, void *out, size_t out_capacity,
                                          size_t *written_ret);

/* tesmora_encode, its working memory taken from options->allocate (null
 * options: malloc); only the allocator of the options is used, the other
 * fields must be valid. TESMORA_ERR_ARGUMENT also for options that are not.
 * Since 1.1. */
TESMORA_API tesmora_status tesmora_encode_with(const uint8_t *indices, size_t indices_length,
                                               const tesmora_options *options, uint32_t width, uint32_t height,
                                               size_t stride, const uint8_t *palette, void *out,
                                               size_t out_capacity, size_t *written_ret);

/* Flags of tesmora_pack. */
/* Pixels that are not opaque are blended onto `background` instead of
 * refusing the picture; info.transparent_pixels says how many were. */
#define TESMORA_PACK_FLATTEN 1u
/* The pixels are grey levels, one byte a pixel (format TESMORA_FORMAT_INDEX8
 * gives the layout), opaque: the levels are the indices over the grey ramp
 * (entry k is grey k), whichever levels the picture uses, so every door
 * gives a grey picture the same bytes. */
#define TESMORA_PACK_GREY 2u

/* The one packing policy of every door: turns a truecolour picture (RGB8, or
 * RGBA8 with straight alpha; width x height, rows `stride` bytes apart, 0
 * for the smallest, top row first) into width x height palette indices at
 * `indices` (unpadded, top row first) and a palette in info->palette, exactly:
 * each distinct colour gets one entry, in the order the colours first appear,
 * and the entries behind the last are black. A picture with more than 256
 * colours is refused (TESMORA_ERR_COLOURS, info->colours the exact count):
 * quantising is the caller's choice to make. Pixels that are not opaque are
 * refused (TESMORA_ERR_TRANSPARENT, info->transparent_pixels their count)
 * unless flags has TESMORA_PACK_FLATTEN, which blends each onto `background`
 * (0xRRGGBB) first, rounding to nearest. indices_length must be at least
 * width x height. info (struct_size set) receives the width, height, palette,
 * colours and transparent_pixels; depth is 8. TESMORA_ERR_ARGUMENT for a
 * null pointer, another format (INDEX8 only with TESMORA_PACK_GREY, which
 * takes no other flag and no other format) or an unknown flag, TESMORA_ERR_STRIDE,
 * TESMORA_ERR_BUFFER_SIZE (the pixels or the indices too short),
 * TESMORA_ERR_NO_MEMORY (counting more than 256 colours takes 2 MiB). */
TESMORA_API tesmora_status tesmora_pack(const void *pixels, size_t length, tesmora_format format, uint32_t width,
                                        uint32_t height, size_t stride, uint32_t flags, uint32_t background,
                                        uint8_t *indices, size_t indices_length, tesmora_info *info);

/* ---- Streaming decoder ----------------------------------------------------
 *
 * For bytes that arrive in pieces (a file read bit by bit, a network, a
 * program's incremental loader): a decoder fed chunks of any size, down to
 * one byte, that hands over each row as soon as the stream has produced it.
 * Same verdicts, limits and pixels as tesmora_decode (or
 * tesmora_decode_scaled) of all the bytes at once. Its memory is its handle
 * (about 12 KiB: the first bytes until the head is judged, the 4096-byte
 * window), one row of the output and, for a scaled picture, the sums of
 * tesmora_decode_scaled, all through the options' allocator; it never holds
 * the file or the picture, and keeps nothing after tesmora_stream_destroy.
 *
 *     static int on_head(void *c, const tesmora_info *info, uint32_t *w, uint32_t *h) { ...; return 1; }
 *     static void on_row(void *c, uint32_t y, const void *pixels, size_t length) { ... }
 *     tesmora_stream_options so = {.struct_size = sizeof so, .format = TESMORA_FORMAT_RGBA8,
 *                                  .total_length = file_size, .head = on_head, .row = on_row};
 *     tesmora_stream *stream;
 *     if (tesmora_stream_create(NULL, &so, &stream) != TESMORA_OK) ...;
 *     while ((n = read(fd, buf, sizeof buf)) > 0 && s == TESMORA_OK) s = tesmora_stream_feed(stream, buf, n);
 *     if (s == TESMORA_OK) s = tesmora_stream_finish(stream, &info);
 *     tesmora_stream_destroy(stream);
 *
 * The functions of one handle must not be called from more than one thread
 * at a time, nor from inside its own callbacks (but for
 * tesmora_stream_destroy, which is not allowed there either). */
typedef struct tesmora_stream tesmora_stream;

/* Called once, when the first bytes are judged a picture, with what
 * tesmora_read_info says of them (complete is -1; stored_length is known
 * only from total_length). *width and *height hold the picture's size:
 * leaving them gives rows of the picture in the stream's format, setting
 * others gives the picture scaled to them as tesmora_decode_scaled makes it
 * (the format then RGB8 or RGBA8). Returns 1 to go on, 0 to stop: the stream
 * then takes no more bytes and its calls return TESMORA_OK. */
typedef int (*tesmora_stream_head_fn)(void *context, const tesmora_info *info, uint32_t *width, uint32_t *height);

/* Called for each finished row of the output, top row first, row y
 * (0-based): `length` bytes of the format, unpadded, valid only during the
 * call. */
typedef void (*tesmora_stream_row_fn)(void *context, uint32_t y, const void *pixels, size_t length);

/* How to stream. Set struct_size; the same growth rule as tesmora_options. */
typedef struct tesmora_stream_options {
    uint32_t struct_size;       /* sizeof(tesmora_stream_options) */
    uint32_t format;            /* a tesmora_format; 0 means TESMORA_FORMAT_INDEX8 */
    /* Every byte the stream will be given, from the first, when the caller
     * knows it (a file's size); 0 when not. What the library judges from a
     * file's length (stored_length) is then known as soon as the head is. */
    uint64_t total_length;
    tesmora_stream_head_fn head; /* may be null: the picture's size */
    tesmora_stream_row_fn row;   /* may be null: rows are made and dropped */
    void *context;               /* handed to both */
} tesmora_stream_options;

/* A decoder for the options (null: the defaults) in *stream_ret.
 * TESMORA_ERR_ARGUMENT for null stream_options or stream_ret, options or
 * stream options that are not valid, an unknown format; TESMORA_ERR_NO_MEMORY
 * when the handle cannot be had. */
TESMORA_API tesmora_status tesmora_stream_create(const tesmora_options *options,
                                                 const tesmora_stream_options *stream_options,
                                                 tesmora_stream **stream_ret);

/* The next `length` bytes of the file (data may be null only when length is
 * 0). Every row these bytes finish is handed to the row callback before the
 * call returns. TESMORA_OK while the bytes can still be a picture; the
 * verdict (any status of tesmora_decode) as soon as they cannot, and the
 * same from every later call. Bytes behind the last pixel are not read. */
TESMORA_API tesmora_status tesmora_stream_feed(tesmora_stream *stream, const void *data, size_t length);

/* The file has ended: judges what has come as tesmora_decode judges a file of
 * that length, hands on the rows a cut stream did not reach (index 0,
 * palette entry 0 in colour; with TESMORA_OPTION_KEEP_UNREACHED only the cut
 * row, as far as the stream reached it, a full-size row shorter than the
 * others), and returns the verdict. info, when not null, receives what
 * tesmora_decode would. Later calls return the same. */
TESMORA_API tesmora_status tesmora_stream_finish(tesmora_stream *stream, tesmora_info *info);

/* Frees the decoder and everything it holds; null is allowed. */
TESMORA_API void tesmora_stream_destroy(tesmora_stream *stream);

#ifdef __cplusplus
}
#endif

#endif /* TESMORA_TESMORA_H */
