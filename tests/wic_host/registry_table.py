#!/usr/bin/env python3
"""Compares what a registration added to a Wine prefix's registry with the
table of docs/wic-registry.md: every value the table expects must be there
with its data, and no key or value the table lacks may have been added;
nothing may have been removed or changed.

  registry_table.py TABLE BEFORE AFTER --arch win64|win32 --scope machine|user
      [--codec BITS=DLL]... [--installer INSTDIR] --version X.Y.Z

BEFORE and AFTER are the prefix's system.reg (machine) or user.reg (user) as
Wine wrote them before and after. --codec names each codec registered, with
the Windows path of its DLL; --installer says the installer ran.
"""
import argparse
import re
import sys

# Wine's device manager rewrites the driver's date at every start (a run across midnight changes it).
IGNORED_VALUES = {"driverdate", "driverdatedata"}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def quoted(text, start):
    """The escaped string opening at text[start] == '"': (its text, index after it)."""
    i = start + 1
    while text[i] != '"':
        i += 2 if text[i] == "\\" else 1
    return unescape(text[start + 1:i]), i + 1


def parse_value(data):
    """(type, data) from what follows '=' in a Wine .reg value line."""
    if data.startswith('"'):
        return "REG_SZ", quoted(data, 0)[0]
    if data.startswith('str(2):"'):
        return "REG_EXPAND_SZ", quoted(data, 7)[0]
    if data.startswith("dword:"):
        return "REG_DWORD", str(int(data[6:], 16))
    m = re.match(r"hex(?:\((\w+)\))?:(.*)", data)
    if m:
        kind = {None: "REG_BINARY", "0": "REG_NONE"}.get(m.group(1), "hex(%s)" % m.group(1))
        return kind, " ".join(b for b in m.group(2).replace(" ", "").split(",") if b)
    return "unknown", data


def read_reg(path):
    """{key lowered: (key, {name lowered: (name, type, data)})}."""
    keys, values = {}, None
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    joined, buf = [], ""
    for line in lines:  # hex data continues over lines ending in a backslash
        if buf:
            line = buf + line.strip()
            buf = ""
        if line.endswith("\\") and "=hex" in line:
            buf = line[:-1]
            continue
        joined.append(line)
    for line in joined:
        if line.startswith("["):
            key = unescape(line[1:line.rindex("]")])
            values = {}
            keys[key.lower()] = (key, values)
        elif values is not None and (line.startswith("@=") or line.startswith('"')):
            if line.startswith("@="):
                name, rest = "(default)", line[2:]
            else:
                name, end = quoted(line, 0)
                rest = line[end + 1:]
            values[name.lower()] = (name, *parse_value(rest))
    return keys


def all_keys(keys):
    """Every key there is: Wine writes a key without values only when it has no subkeys."""
    found = set()
    for low in keys:
        parts = low.split("\\")
        for n in range(1, len(parts) + 1):
            found.add("\\".join(parts[:n]))
    return found


def read_table(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 8 or cells[0] not in ("codec", "explorer", "installer"):
            continue
        who, scope, key, value, kind, data, shared, source = cells
        rows.append({"who": who, "scope": scope, "key": key.strip("`"), "value": value,
                     "type": kind, "data": data[1:-1] if data.startswith("`") else data,
                     "optional": "only when written" in source})
    return rows


def physical(key, view, args):
    """Where Wine keeps `key` of the given registry view."""
    if args.scope == "user" or args.arch == "win32" or view == 64:
        return key  # Wine 8 does not redirect HKEY_CURRENT_USER\Software\Classes\CLSID
    low = key.lower()
    if low.startswith("software\\classes\\clsid\\"):
        return "Software\\Classes\\Wow6432Node\\" + key[len("software\\classes\\"):]
    if low.startswith("software\\classes\\"):
        return key  # shared between the views
    return "Software\\Wow6432Node\\" + key[len("software\\"):]


def expected(rows, args):
    """{(key lowered, name lowered or None): (key, name, set of allowed (type, data, fold case), optional)}."""
    codecs = dict(c.split("=", 1) for c in args.codec)
    system_bits = "64" if args.arch == "win64" else "32"
    writers = []  # (who, view, substitutions)
    for bits, dll in codecs.items():
        writers.append(("codec", int(bits), {"<dll>": dll}))
    if system_bits in codecs:
        writers.append(("explorer", int(system_bits), {}))
    if args.installer:
        writers.append(("installer", 32, {"<instdir>": args.installer}))
    want = {}
    for who, view, subst in writers:
        for r in rows:
            if r["who"] != who or r["scope"] not in ("both", args.scope):
                continue
            key = physical(r["key"], view, args)
            name = None if r["value"] == "—" else r["value"]
            data = r["data"].replace("<version>", args.version)
            for k, v in subst.items():
                data = data.replace(k, v)
            fold = "<dll>" in r["data"] or "<instdir>" in r["data"]
            if data == "(empty)":
                data = ""
            entry = want.setdefault((key.lower(), name.lower() if name else None), (key, name, set(), r["optional"]))
            entry[2].add((r["type"], data, fold))
    return want


def allowed(got, choices):
    kind, data = got
    for want_kind, want_data, fold in choices:
        if want_kind != kind:
            continue
        if want_data == "<any>" or want_data == data or (fold and want_data.lower() == data.lower()):
            return True
    return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("table")
    p.add_argument("before")
    p.add_argument("after")
    p.add_argument("--arch", choices=["win64", "win32"], required=True)
    p.add_argument("--scope", choices=["machine", "user"], required=True)
    p.add_argument("--codec", action="append", default=[])
    p.add_argument("--installer")
    p.add_argument("--version", required=True)
    args = p.parse_args()

    before, after = read_reg(args.before), read_reg(args.after)
    keys_before, keys_after = all_keys(before), all_keys(after)
    want = expected(read_table(args.table), args)
    wanted_keys = {k for k, _ in want}
    problems = []

    for low, (key, values) in before.items():
        if low not in keys_after:
            problems.append("removed: key %s" % key)
            continue
        for vlow, (name, kind, data) in values.items():
            if vlow in IGNORED_VALUES:
                continue
            now = after.get(low, (key, {}))[1].get(vlow)
            if now is None:
                problems.append("removed: %s %s" % (key, name))
            elif now[1:] != (kind, data) and not allowed(now[1:], want.get((low, vlow), (0, 0, set(), False))[2]):
                problems.append("changed: %s %s from %s to %s" % (key, name, data, now[2]))

    added_values = 0
    for low, (key, values) in after.items():
        old = before.get(low, (key, {}))[1]
        if low not in keys_before and not any(w == low or w.startswith(low + "\\") for w in wanted_keys):
            problems.append("a key the table does not list: %s" % key)
        for vlow, (name, kind, data) in values.items():
            if vlow in IGNORED_VALUES or old.get(vlow) == (name, kind, data):
                continue
            added_values += 1
            entry = want.get((low, vlow))
            if entry is None:
                problems.append("a value the table does not list: %s %s = %s" % (key, name, data))
            elif not allowed((kind, data), entry[2]):
                problems.append("%s %s is %s %r, not as the table says" % (key, name, kind, data))

    for (low, vlow), (key, name, choices, optional) in want.items():
        if optional:
            continue
        if low not in keys_after:
            problems.append("missing: key %s" % key)
        elif vlow is not None:
            got = after.get(low, (key, {}))[1].get(vlow)
            if got is None:
                problems.append("missing: %s %s" % (key, name))

    codecs = "+".join(sorted(c.split("=")[0] for c in args.codec))
    what = "%s, %s, %s%s" % (args.scope, args.arch, codecs + "-bit codec" if codecs else "no codec",
                             ", installer" if args.installer else "")
    if problems:
        for line in problems:
            print("registry table (%s): %s" % (what, line))
        sys.exit(1)
    print("registry table (%s): %d values added, each as docs/wic-registry.md lists it" % (what, added_values))


if __name__ == "__main__":
    main()
