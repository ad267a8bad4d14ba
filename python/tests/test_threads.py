"""Threads decode and encode at once: the GIL is released inside the library."""

import concurrent.futures
import time

import tesmora

JOBS = 16
THREADS = 4


def timed(run):
    start = time.perf_counter()
    result = run()
    return result, time.perf_counter() - start


def test_threads_decode_identically_and_in_parallel(reference, capsys):
    data = reference.synth("anime", 2048, 2048)
    expected = {mode: tesmora.decode(data, mode).tobytes() for mode in ("P", "RGBA")}

    def work(k):
        mode = ("P", "RGBA")[k % 2]
        return mode, tesmora.decode(data, mode).tobytes()

    serial, serial_seconds = timed(lambda: [work(k) for k in range(JOBS)])
    with concurrent.futures.ThreadPoolExecutor(THREADS) as pool:
        parallel, parallel_seconds = timed(lambda: list(pool.map(work, range(JOBS))))
    for mode, pixels in serial + parallel:
        assert pixels == expected[mode]
    with capsys.disabled():
        print(f"\n  decode of 2048x2048 x{JOBS}: one thread {serial_seconds:.3f} s, {THREADS} threads "
              f"{parallel_seconds:.3f} s: {serial_seconds / parallel_seconds:.2f}x faster")


def test_threads_encode_identically(reference):
    picture = tesmora.decode(reference.synth("photo", 1024, 1024))
    expected = tesmora.encode(picture, picture.width, picture.height, picture.palette)
    with concurrent.futures.ThreadPoolExecutor(THREADS) as pool:
        files = list(pool.map(lambda _: tesmora.encode(picture, picture.width, picture.height, picture.palette),
                              range(8)))
    assert files == [expected] * 8
    assert tesmora.decode(expected).tobytes() == picture.tobytes()
