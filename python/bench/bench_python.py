"""Speed of the Python module against the C library, and of the Pillow plugin
against Pillow's own PNG reader, on 4096 x 4096 pictures the project draws.
Prints ratios measured in this run; asserts nothing about speed.

    python bench_python.py REFERENCE_PROGRAM [REPEATS]

REFERENCE_PROGRAM is tesmora_py_reference (built by CMake beside the module):
it draws and encodes the pictures, and times the C library's own decode.
"""

import io
import pathlib
import subprocess
import sys
import tempfile
import time

from PIL import Image

import tesmora
import tesmora.pillow

SIZE = 4096


ROUNDS = 3  # C and Python take turns, so a busy moment of the machine hits both


def best(run, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def c_times(reference, path, format_, repeats):
    out = subprocess.run([reference, "time", str(path), format_, str(repeats)], check=True, capture_output=True,
                         text=True).stdout.split()
    return float(out[0]), float(out[1])


def main():
    reference = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    print(f"tesmora {tesmora.__version__}, Python {sys.version.split()[0]}, best of {ROUNDS} x {repeats}")
    with tempfile.TemporaryDirectory() as scratch:
        for kind in ("anime", "photo"):
            path = pathlib.Path(scratch) / f"{kind}.grp"
            subprocess.run([reference, "synth", kind, str(SIZE), str(SIZE), "1", str(path)], check=True)
            data = path.read_bytes()
            print(f"{kind} {SIZE}x{SIZE}, {len(data)} bytes:")
            for mode, format_ in (("P", "p"), ("RGBA", "rgba")):
                py = c_fresh = c_kept = float("inf")
                for _ in range(ROUNDS):
                    fresh, kept = c_times(reference, path, format_, repeats)
                    c_fresh, c_kept = min(c_fresh, fresh), min(c_kept, kept)
                    py = min(py, best(lambda: tesmora.decode(data, mode), repeats))
                print(f"  tesmora.decode {mode:4} {py * 1e3:6.2f} ms; C, the same calls {c_fresh * 1e3:6.2f} ms: "
                      f"ratio {py / c_fresh:.2f}; C into a kept buffer {c_kept * 1e3:6.2f} ms: ratio {py / c_kept:.2f}")

            picture = tesmora.decode(data)
            png = io.BytesIO()
            Image.frombuffer("P", (SIZE, SIZE), picture, "raw", "P", 0, 1).save(png, format="PNG")
            png = png.getvalue()
            with Image.open(io.BytesIO(png)) as check, Image.open(io.BytesIO(data)) as ours:
                assert check.tobytes() == ours.tobytes() == picture.tobytes()
            grp_pillow = png_pillow = float("inf")
            for _ in range(ROUNDS):
                grp_pillow = min(grp_pillow, best(lambda: Image.open(io.BytesIO(data)).load(), repeats))
                png_pillow = min(png_pillow, best(lambda: Image.open(io.BytesIO(png)).load(), repeats))
            print(f"  Pillow: Image.open(grp).load() {grp_pillow * 1e3:6.2f} ms; the same picture as PNG "
                  f"({len(png)} bytes) {png_pillow * 1e3:6.2f} ms: ratio {grp_pillow / png_pillow:.2f}")


if __name__ == "__main__":
    main()
