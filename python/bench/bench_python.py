"""Speed of the Python module against the C library, of the Pillow plugin
against Pillow's own PNG reader, and what each file of the hostile-size table
costs the module and the plugin. Prints figures measured in this run; asserts
nothing about speed.

    python bench_python.py REFERENCE_PROGRAM HOSTILE_PROGRAM [REPEATS]

REFERENCE_PROGRAM is tesmora_py_reference (built by CMake beside the module):
it draws and encodes the pictures, and times the C library's own decode.
HOSTILE_PROGRAM is tesmora_make_hostile, which writes the hostile-size table.
"""

import io
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import PIL
from PIL import Image

import tesmora
import tesmora.pillow

ROUNDS = 3  # the contenders take turns, so a busy moment of the machine hits both
KINDS = ("flat", "anime", "photo", "random")
SIZES = ((640, 480), (4096, 4096))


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


def module_against_c(reference, scratch, repeats):
    size = 4096
    for kind in ("anime", "photo"):
        path = pathlib.Path(scratch) / f"{kind}.grp"
        subprocess.run([reference, "synth", kind, str(size), str(size), "1", str(path)], check=True)
        data = path.read_bytes()
        print(f"{kind} {size}x{size}, {len(data)} bytes:")
        for mode, format_ in (("P", "p"), ("RGB", "rgb"), ("RGBA", "rgba")):
            py = c_fresh = c_kept = float("inf")
            for _ in range(ROUNDS):
                fresh, kept = c_times(reference, path, format_, repeats)
                c_fresh, c_kept = min(c_fresh, fresh), min(c_kept, kept)
                py = min(py, best(lambda: tesmora.decode(data, mode), repeats))
            print(f"  tesmora.decode {mode:4} {py * 1e3:6.2f} ms; C, the same calls {c_fresh * 1e3:6.2f} ms: "
                  f"ratio {py / c_fresh:.2f}; C into a kept buffer {c_kept * 1e3:6.2f} ms: ratio {py / c_kept:.2f}")


def pillow_against_png(reference, scratch, repeats):
    """Image.open(path).load() of the GRP file against the same picture as a PNG file, as users open them."""
    print("Pillow: Image.open(file).load(), GRP against the same picture as PNG (Pillow's default compression):")
    for width, height in SIZES:
        for kind in KINDS:
            grp = pathlib.Path(scratch) / f"{kind}-{width}x{height}.grp"
            png = grp.with_suffix(".png")
            subprocess.run([reference, "synth", kind, str(width), str(height), "1", str(grp)], check=True)
            picture = tesmora.decode(grp)
            # With the picture's palette: a P image without one gets a palette of one entry from
            # Pillow 11, and its PNG then keeps one bit of each index.
            as_png = Image.frombuffer("P", (width, height), picture, "raw", "P", 0, 1)
            as_png.putpalette(picture.palette)
            as_png.save(png)
            with Image.open(png) as check, Image.open(grp) as ours:
                assert check.tobytes() == ours.tobytes() == picture.tobytes()
            n = repeats if width * height < 1 << 20 else max(3, repeats // 3)
            grp_s = png_s = float("inf")
            for _ in range(ROUNDS):
                grp_s = min(grp_s, best(lambda: Image.open(grp).load(), n * 5))
                png_s = min(png_s, best(lambda: Image.open(png).load(), n * 5))
            print(f"  {kind:6} {width}x{height}: GRP {grp_s * 1e3:7.2f} ms ({grp.stat().st_size} bytes), "
                  f"PNG {png_s * 1e3:7.2f} ms ({png.stat().st_size} bytes): PNG time / GRP time {png_s / grp_s:.2f}")


def pillow_as_users_read(reference, scratch, repeats):
    """Image.open(path).tobytes() as users read pixels, and Image.open(path).load() whose image is
    dropped at once, GRP against the same picture as PNG, taking turns in one run."""
    width, height = 1024, 768
    print(f"Pillow as users read pixels, {width}x{height}: PNG time / GRP time (> 1: GRP faster)")
    for kind in KINDS:
        grp = pathlib.Path(scratch) / f"users-{kind}.grp"
        png = grp.with_suffix(".png")
        subprocess.run([reference, "synth", kind, str(width), str(height), "1", str(grp)], check=True)
        Image.frombuffer("P", (width, height), tesmora.decode(grp), "raw", "P", 0, 1).save(png)
        figures = []
        for label, run in (("tobytes()", lambda p: Image.open(p).tobytes()), ("load(), dropped", lambda p: Image.open(p).load())):
            grp_s = png_s = float("inf")
            for _ in range(ROUNDS):
                grp_s = min(grp_s, best(lambda: run(grp), repeats * 10))
                png_s = min(png_s, best(lambda: run(png), repeats * 10))
            figures.append(f"{label} GRP {grp_s * 1e3:.3f} ms, PNG {png_s * 1e3:.3f} ms: {png_s / grp_s:.2f}")
        print(f"  {kind:6} " + "; ".join(figures))


# One file per fresh interpreter, so the peak is that file's: the interpreter with
# tesmora, Pillow imported, then the call. Prints the peak RSS in KiB and the seconds.
_HOSTILE_RUN = """
import sys, time
import tesmora, tesmora.pillow
from PIL import Image
def peak_kib():  # this process's own high-water mark (ru_maxrss also counts the parent it was forked from)
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
door, path = sys.argv[1], sys.argv[2]
before = peak_kib()
start = time.perf_counter()
try:
    if door == "decode":
        tesmora.decode(path, "RGBA")
    elif door == "info":
        tesmora.info(path)
    elif door == "pillow":
        Image.open(path).load()
    outcome = "decoded"
except Exception as error:
    outcome = type(error).__name__
took = time.perf_counter() - start
print(before, peak_kib(), took, outcome)
"""


def hostile_table(hostile, scratch):
    folder = pathlib.Path(scratch) / "hostile"
    folder.mkdir()
    listing = subprocess.run([hostile, str(folder)], check=True, capture_output=True, text=True).stdout
    names = [line.split()[0] for line in listing.splitlines() if line.split()[0].endswith(".grp")]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    print("hostile-size table, one fresh interpreter per file and door (peak RSS of the whole process;"
          " 'import' is the interpreter with tesmora and Pillow imported, before the call):")
    worst_rss = worst_ms = 0
    for name in names:
        for door in ("decode", "info", "pillow"):
            out = subprocess.run([sys.executable, "-c", _HOSTILE_RUN, door, str(folder / name)], check=True,
                                 capture_output=True, text=True, env=env).stdout.split()
            before, peak, took, outcome = int(out[0]), int(out[1]), float(out[2]), out[3]
            worst_rss, worst_ms = max(worst_rss, peak), max(worst_ms, took * 1e3)
            print(f"  {name:28} {door:6} peak {peak / 1024:6.1f} MiB (import {before / 1024:5.1f} MiB, "
                  f"the call +{(peak - before) / 1024:6.1f} MiB), {took * 1e3:8.2f} ms: {outcome}")
    print(f"  worst: peak {worst_rss / 1024:.1f} MiB, {worst_ms:.2f} ms (targets 64 MiB, 100 ms)")


def main():
    reference, hostile = sys.argv[1], sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    print(f"tesmora {tesmora.__version__}, Python {sys.version.split()[0]}, Pillow {PIL.__version__}, "
          f"best of {ROUNDS} x {repeats}")
    with tempfile.TemporaryDirectory() as scratch:
        module_against_c(reference, scratch, repeats)
        pillow_against_png(reference, scratch, repeats)
        pillow_as_users_read(reference, scratch, repeats)
        hostile_table(hostile, scratch)


if __name__ == "__main__":
    main()
