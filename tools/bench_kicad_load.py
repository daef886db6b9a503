#!/usr/bin/python3
"""KiCad's own load of libraries, for scripts/bench: the milliseconds pcbnew
takes to load every footprint of each library given (a footprint library
through its I/O plugin: enumerate, then FootprintLoad of each name; a board
through LoadBoard), printed with the number of footprints and the CPU
milliseconds of the same load. Importing pcbnew (and starting Python) is not
counted.

usage: bench_kicad_load.py LIBRARY...
"""
import sys
import time

import pcbnew


def load(path):
    if path.endswith(".kicad_pcb") or path.endswith(".brd"):
        board = pcbnew.LoadBoard(path)
        return len(board.GetFootprints())
    kind = pcbnew.PCB_IO_MGR.GuessPluginTypeFromLibPath(path)
    plugin = pcbnew.PCB_IO_MGR.PluginFind(kind)
    names = plugin.FootprintEnumerate(path)
    for name in names:
        if plugin.FootprintLoad(path, name) is None:
            raise SystemExit("no footprint %s in %s" % (name, path))
    return len(names)


def main():
    start, cpu = time.perf_counter(), time.process_time()
    count = sum(load(path) for path in sys.argv[1:])
    print("%.3f %d %.3f" % ((time.perf_counter() - start) * 1000, count, (time.process_time() - cpu) * 1000))


main()
