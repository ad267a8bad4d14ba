// The one place that knows which compressor makes the benchmark containers:
// the project's own, as the tool's `pack` writes them.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_data.h"
#include "encode/szdd_write.h"

Bytes CompressToSzdd(const Bytes& expanded) {
    Bytes container;
    if (!WriteSzddContainer(expanded.data(), expanded.size(), &container)) {
        std::fprintf(stderr, "bench: cannot compress a %zu-byte picture\n", expanded.size());
        std::exit(2);
    }
    return container;
}
