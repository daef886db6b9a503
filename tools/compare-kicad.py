#!/usr/bin/python3
"""Holds tarvlib's reading of footprint libraries against KiCad's own.

For every footprint of the given libraries (.pretty folders, .kicad_mod,
.mod, .lbr files) it loads the footprint with KiCad's pcbnew module and the
part with `tarvlib dump --all --json`, and compares the pad count, every pad
centre (within 1 um) and every pad's copper bounds (within --tolerance mm).
Prints one line per footprint that disagrees and the share that agrees.
Pad bounds are compared within 0.026 mm by default: the host draws round
pads and strokes from a table of widths in steps of 0.05 mm (0.1 mm above
1 mm).

Runs under the system python3 (/usr/bin/python3), where pcbnew lives. Not
needed by the build. Example:

    tools/compare-kicad.py --tarvlib build-test/bin/tarvlib --cache /tmp/kicad-pads \
        /usr/share/kicad/footprints/*.pretty
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import pcbnew

COPPER = (1, 2)
HOLES = 8


def line_def_table():
    # The host's built-in widths, summed as the host sums them.
    table, w = [], 0.1
    for _ in range(256):
        table.append(w)
        w += 0.05 if w < 1.0 else 0.1
    return table


WIDTHS = line_def_table()


def prim_bounds(s):
    k = s["kind"]
    if k in ("land", "line"):
        h = WIDTHS[s["sizeIndex"]] / 2
        x2, y2 = s.get("x2", s["x"]), s.get("y2", s["y"])
        return (min(s["x"], x2) - h, min(s["y"], y2) - h, max(s["x"], x2) + h, max(s["y"], y2) + h)
    if k == "arc":
        import math
        h = WIDTHS[s["sizeIndex"]] / 2
        r, a, b = s["radius"], s["startAngle"], s["endAngle"]
        pts = [(math.cos(a), math.sin(a)), (math.cos(b), math.sin(b))]
        for q in range(-8, 9):
            t = q * math.pi / 2
            if a <= t <= b:
                pts.append((math.cos(t), math.sin(t)))
        xs = [s["x"] + r * c for c, _ in pts]
        ys = [s["y"] + r * d for _, d in pts]
        return (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h)
    if k == "rect":
        import math
        c, sn = math.cos(s["angle"]), math.sin(s["angle"])
        xs, ys = [], []
        for u in (-s["width"] / 2, s["width"] / 2):
            for v in (-s["height"] / 2, s["height"] / 2):
                xs.append(s["x"] + u * c - v * sn)
                ys.append(s["y"] + u * sn + v * c)
        return (min(xs), min(ys), max(xs), max(ys))
    return None


def walk(shape):
    stack = [shape]
    while stack:
        s = stack.pop()
        if s is None:
            continue
        if s["kind"] == "group":
            stack.extend(s["children"])
        else:
            yield s


def union(a, b):
    if a is None:
        return b
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def tarv_pads(part):
    """(centre, copper bounds) of every pad: a nameless group at the top, or
    a primitive that carries a pin."""
    pads = []
    for child in part["children"]:
        if child is None:
            continue
        if child["kind"] == "group":
            if child["name"] is not None:
                continue
            prims = list(walk(child))
        elif child.get("pinNumber") or child.get("pinName") is not None:
            prims = [child]
        else:
            continue
        hole = [p for p in prims if p["layer"] == HOLES and p["kind"] == "land"]
        pin = [p for p in prims if p["layer"] in COPPER and (p.get("pinNumber") or p.get("pinName") is not None)]
        copper = [p for p in prims if p["layer"] in COPPER]
        at = (hole or pin or copper or prims)[0]
        bounds = None
        for p in copper:
            b = prim_bounds(p)
            if b:
                bounds = union(bounds, b)
        pads.append(((at["x"], at["y"]), bounds))
    return pads


def kicad_pads(fp):
    pads = []
    for pad in fp.Pads():
        # A drilled pad is where its hole is; an SMD pad where its copper
        # is (KiCad moves it by the drill offset, which has no hole).
        drilled = pad.GetDrillSize().x > 0
        pos = pad.GetPosition() if drilled else pad.ShapePos(pcbnew.F_Cu)
        centre = (pos.x / 1e6, -pos.y / 1e6)
        bounds = None
        if pad.IsOnCopperLayer():
            bb = pad.GetBoundingBox()
            bounds = (bb.GetLeft() / 1e6, -bb.GetBottom() / 1e6, bb.GetRight() / 1e6, -bb.GetTop() / 1e6)
        pads.append((centre, bounds))
    return pads


def compare(kpads, tpads, tol):
    kpads = [(tuple(c), tuple(b) if b else None) for c, b in kpads]
    if len(kpads) != len(tpads):
        return "pad count %d, tarvlib %d" % (len(kpads), len(tpads))
    # Each of KiCad's pads against tarvlib's nearest one not yet taken.
    left = list(tpads)
    pairs = []
    for kc, kb in kpads:
        i = min(range(len(left)), key=lambda j: (left[j][0][0] - kc[0]) ** 2 + (left[j][0][1] - kc[1]) ** 2)
        pairs.append(((kc, kb), left.pop(i)))
    for (kc, kb), (tc, tb) in pairs:
        if abs(kc[0] - tc[0]) > 0.001 or abs(kc[1] - tc[1]) > 0.001:
            return "pad at %.4f,%.4f, tarvlib %.4f,%.4f" % (kc + tc)
        if (kb is None) != (tb is None):
            return "pad at %.4f,%.4f: copper %s, tarvlib %s" % (kc + (kb is not None, tb is not None))
        if kb and max(abs(a - b) for a, b in zip(kb, tb)) > tol:
            return "pad at %.4f,%.4f: bounds %s, tarvlib %s" % (
                kc + (",".join("%.4f" % v for v in kb), ",".join("%.4f" % v for v in tb)))
    return None


def kicad_library(lib):
    """{name: [(centre, bounds), ...]} of a library as KiCad reads it. KiCad's
    own files go through its parser one by one (FootprintLoad looks at the
    whole folder for every footprint); other formats through its plugins."""
    out = {}
    files = None
    if os.path.isdir(lib):
        files = sorted(f for f in os.listdir(lib) if f.endswith(".kicad_mod"))
        files = [os.path.join(lib, f) for f in files]
    elif lib.endswith(".kicad_mod"):
        files = [lib]
    if files is not None:
        io = pcbnew.PCB_IO_KICAD_SEXPR()
        for path in files:
            with open(path, encoding="utf-8") as f:
                fp = pcbnew.Cast_to_FOOTPRINT(io.Parse(f.read()))
            out[os.path.basename(path)[:-len(".kicad_mod")]] = kicad_pads(fp)
        return out
    for name in pcbnew.FootprintEnumerate(lib):
        out[name] = kicad_pads(pcbnew.FootprintLoad(lib, name))
    return out


def kicad_cached(lib, cache):
    """KiCad's reading of lib, from cache (a folder) when it is there."""
    path = os.path.join(cache, os.path.basename(lib) + ".json") if cache else None
    if path and os.path.exists(path):
        with open(path) as f:
            return json.load(f)
    data = kicad_library(lib)
    if path:
        os.makedirs(cache, exist_ok=True)
        with open(path, "w") as f:
            json.dump(data, f)
    return data


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tarvlib", help="the tarvlib to hold against KiCad")
    ap.add_argument("--tolerance", type=float, default=0.026,
                    help="pad bounds, mm (default 0.026: the host's widths go in steps of 0.05 mm)")
    ap.add_argument("--cache", help="a folder that keeps KiCad's reading of each library")
    ap.add_argument("--save", help="a folder to keep tarvlib's dump of each library in")
    ap.add_argument("--dumps", help="a folder of dumps kept by --save, read in place of running tarvlib")
    ap.add_argument("--quiet", action="store_true", help="only the totals")
    ap.add_argument("libraries", nargs="+")
    args = ap.parse_args()
    if not args.tarvlib and not args.dumps:
        ap.error("--tarvlib or --dumps is needed")
    with tempfile.NamedTemporaryFile("w", suffix=".ini", delete=False) as ini:
        ini.write("built-in widths\n")  # a title line only: the host's default tables
    total = agree = 0
    for lib in args.libraries:
        lib = lib.rstrip("/")
        try:
            kicad = kicad_cached(lib, args.cache)
        except Exception as e:  # KiCad does not read it
            print("%s: KiCad cannot list it: %s" % (lib, e), flush=True)
            continue
        if args.dumps:
            with open(os.path.join(args.dumps, os.path.basename(lib) + ".json"), "rb") as f:
                out = subprocess.CompletedProcess([], 0, f.read(), b"")
        else:
            out = subprocess.run([args.tarvlib, "--ini", ini.name, "dump", lib, "--all", "--json"],
                                 capture_output=True)
        if args.save:
            os.makedirs(args.save, exist_ok=True)
            with open(os.path.join(args.save, os.path.basename(lib) + ".json"), "wb") as f:
                f.write(out.stdout)
        try:
            rows = {r["name"]: r for r in json.loads(out.stdout.decode("utf-8"))}
        except ValueError:
            rows = {}
        for name, kpads in kicad.items():
            total += 1
            row = rows.get(name)
            if row is None:
                why = "not listed"
            elif "error" in row:
                why = "no part: " + row["error"] if kpads else None
            else:
                why = compare(kpads, tarv_pads(row["part"]), args.tolerance)
            if why is None:
                agree += 1
            elif not args.quiet:
                print("%s: %s: %s" % (os.path.basename(lib), name, why), flush=True)
    os.unlink(ini.name)
    print("agree %d of %d (%.1f %%)" % (agree, total, 100.0 * agree / max(total, 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
