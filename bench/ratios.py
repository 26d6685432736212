#!/usr/bin/env python3
"""Prints the benchmark ratios from qar_bench's JSON output.

    ratios.py RESULTS.json [EARLIER.json]

With a second file (a run of an earlier build), its values stand in a
"before" column beside this run's.
"""
import json
import re
import sys


def load(path):
    with open(path) as f:
        benchmarks = json.load(f)["benchmarks"]
    # With repetitions, the medians; otherwise the single runs.
    # Benchmarks with repetitions of their own carry them in their names.
    medians = {re.sub(r"/repeats:\d+", "", b["run_name"]): b for b in benchmarks
               if b.get("aggregate_name") == "median"}
    return medians or {b["name"]: b for b in benchmarks}


def rows(runs):
    """(measure, value text, target text, met or None) for one run."""
    def rate(name, key):
        # A benchmark missing from the run (an earlier build's) gives nan.
        return runs.get(name, {}).get(key, float("nan"))

    def ratio(a, b, key="items_per_second"):
        return rate(a, key) / rate(b, key)

    bytes_rate = "bytes_per_second"
    stdio_threads = lambda: ratio("BM_LooseReads/real_time/threads:2", "BM_LooseReads/real_time/threads:1")
    ratios = [
        ("lookup: OpenFile vs unordered_map (items per second)",
         ratio("BM_Lookup_Store", "BM_Lookup_UnorderedMap"), 1 / 3.0),
        ("small files, warm mount: store vs fopen/fread/fclose",
         ratio("BM_SmallFiles_Store", "BM_SmallFiles_Stdio"), None),
        ("level load, scattered 20%, fresh mount, first pass: store vs stdio",
         ratio("BM_LevelLoad_Store/order:0/pass:1", "BM_LevelLoad_Stdio/order:0"), 5.0),
        ("level load, scattered 20%, same list again on that mount: store vs stdio",
         ratio("BM_LevelLoad_Store/order:0/pass:2", "BM_LevelLoad_Stdio/order:0"), None),
        ("level load, scattered 20% from the archive packed in its order (qar pack --order): store vs stdio",
         ratio("BM_LevelLoad_StoreOrderedPack/order:0/pass:1", "BM_LevelLoad_Stdio/order:0"), 10.0),
        ("level load, archive order, fresh mount, first pass: store vs stdio",
         ratio("BM_LevelLoad_Store/order:1/pass:1", "BM_LevelLoad_Stdio/order:1"), 10.0),
        ("level load, archive order, second pass: store vs stdio",
         ratio("BM_LevelLoad_Store/order:1/pass:2", "BM_LevelLoad_Stdio/order:1"), None),
        ("large read (steady state) vs fread",
         ratio("BM_LargeRead_Store", "BM_LargeRead_Fread/after_mount:0", bytes_rate), None),
        ("large read (first read, fresh mount) vs fread",
         ratio("BM_LargeRead_StoreFirstRead", "BM_LargeRead_Fread/after_mount:1", bytes_rate), 0.9),
        ("two threads on one chunk file vs one thread",
         ratio("BM_OneChunkReads/real_time/threads:2", "BM_OneChunkReads/real_time/threads:1"),
         1.7 if stdio_threads() >= 1.7 else None),
        ("two threads on two chunk files vs one thread",
         ratio("BM_ChunkReads/real_time/threads:2", "BM_ChunkReads/real_time/threads:1"),
         1.8 if stdio_threads() >= 1.8 else None),
        ("machine ceiling: two threads of loose stdio reads vs one (the thread targets hold where this reaches them)",
         stdio_threads(), None),
        ("machine ceiling: two threads of positional reads of one chunk file vs one",
         ratio("BM_OneChunkPreadCeiling/real_time/threads:2", "BM_OneChunkPreadCeiling/real_time/threads:1"), None),
        ("machine ceiling: two threads of lock-free lookups vs one",
         ratio("BM_Lookup_Store/real_time/threads:2", "BM_Lookup_Store/real_time/threads:1"), None),
    ]
    out = []
    for name, value, target in ratios:
        out.append((name, "%.2fx" % value, "" if target is None else ">= %.2f" % target,
                    None if target is None else value >= target))
    for name, label in (("BM_LevelLoad_Store/order:0/pass:1", "scattered, first pass"),
                        ("BM_LevelLoad_Store/order:1/pass:1", "archive order, first pass"),
                        ("BM_LevelLoad_Store/order:1/pass:2", "archive order, second pass")):
        run = runs.get(name, {"delivered_MiB": float("nan")})
        read = run.get("read_MiB", -1)
        mapped = run.get("mapped_MiB", -1)
        out.append(("level load, %s: MiB read by positional reads / MiB of chunk files mapped / MiB delivered"
                    % label, "%s / %s / %.1f" % ("%.1f" % read if read >= 0 else "n/a",
                                                 "%.1f" % mapped if mapped >= 0 else "n/a",
                                                 run["delivered_MiB"]), "", None))
    mount = runs["BM_Mount"]
    out.append(("mount of %d files" % mount["files"], "%.1f ms" % mount["real_time"], "< 20 ms",
                mount["real_time"] < 20))
    out.append(("memory of the mounted store (tree %.1f MiB)" % mount["tree_MiB"],
                "%.1f MiB" % mount["resident_MiB"], "< tree + 6 MiB",
                mount["resident_MiB"] < mount["tree_MiB"] + 6))
    return out


def verdict(target, met):
    if met is None:
        return target
    return "%s: %s" % (target, "met" if met else "NOT met")


def main(args):
    now = rows(load(args[0]))
    if len(args) > 1:
        before = {r[0]: r for r in rows(load(args[1]))}
        print("| measure | before | after | target |")
        print("|---|---|---|---|")
        for name, value, target, met in now:
            print("| %s | %s | %s | %s |" % (name, before[name][1] if name in before else "", value,
                                             verdict(target, met)))
    else:
        print("| measure | result | target |")
        print("|---|---|---|")
        for name, value, target, met in now:
            print("| %s | %s | %s |" % (name, value, verdict(target, met)))


if __name__ == "__main__":
    main(sys.argv[1:])
