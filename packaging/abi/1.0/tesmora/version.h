/* The version of libtesmora, made from the project() line when the library is built. */
#ifndef TESMORA_VERSION_H
#define TESMORA_VERSION_H

#define TESMORA_VERSION_MAJOR 1
#define TESMORA_VERSION_MINOR 0
#define TESMORA_VERSION_PATCH 0
#define TESMORA_VERSION_STRING "1.0.0"
/* MAJOR x 10000 + MINOR x 100 + PATCH, for #if tests: 10000 is 1.0.0. */
#define TESMORA_VERSION_NUMBER \
    (TESMORA_VERSION_MAJOR * 10000 + TESMORA_VERSION_MINOR * 100 + TESMORA_VERSION_PATCH)

#endif /* TESMORA_VERSION_H */
