#!/usr/bin/env python3
"""Builds the deterministic folder tree the benchmarks index and search.

usage: make_tree.py ROOT [--entries N] [--seed S]

The same arguments always give the same tree: nested folders 1 to 7 levels deep, file names drawn
from a fixed word list with common extensions, sizes from 0 bytes to a few GB (sparse files, so the
tree takes almost no disk), modification times spread over twenty years. Existing trees with a
matching stamp file (ROOT.stamp) are left as they are.
"""
import argparse
import os
import random
import sys

WORDS = ("holiday canon nikon report invoice draft final backup music track album cover photo scan "
         "summer winter paris london madrid beach family project budget notes letter thesis chapter "
         "video clip raw export print archive mail contract scan0 img dsc sample test data readme "
         "setup driver update patch windows linux document spreadsheet slides poster logo icon").split()
EXTS = ("jpg jpg jpg png raw cr2 nef txt txt pdf doc docx xls odt mp3 mp3 flac mp4 avi mov "
        "zip tar gz iso exe dll ini log csv html css js py c h cpp json xml").split() + [""]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("root")
    ap.add_argument("--entries", type=int, default=300_000)
    ap.add_argument("--seed", type=int, default=2021)
    a = ap.parse_args()

    stamp = a.root.rstrip("/") + ".stamp"  # beside the tree, so it is not part of what is indexed
    want = f"entries={a.entries} seed={a.seed}\n"
    if os.path.exists(stamp) and open(stamp).read() == want:
        print(f"{a.root}: already built ({want.strip()})", file=sys.stderr)
        return
    if os.path.exists(a.root) and os.listdir(a.root):
        sys.exit(f"{a.root} exists and is not a tree made by this script; remove it first")

    rng = random.Random(a.seed)
    os.makedirs(a.root, exist_ok=True)
    folders = [a.root]
    made = 0
    base_time = 1_000_000_000  # 2001-09-09
    while made < a.entries:
        parent = folders[rng.randrange(len(folders))]
        depth = parent.count(os.sep) - a.root.count(os.sep)
        if depth < 7 and rng.random() < 0.08:
            name = f"{rng.choice(WORDS)}_{rng.choice(WORDS)}_{made}"
            path = os.path.join(parent, name)
            os.mkdir(path)
            folders.append(path)
        else:
            ext = rng.choice(EXTS)
            stem = f"{rng.choice(WORDS)}-{rng.choice(WORDS)} {made}"
            if rng.random() < 0.1:
                stem = stem.upper()
            name = stem + ("." + ext if ext else "")
            path = os.path.join(parent, name)
            size = int(rng.paretovariate(1.2) * 1000) if rng.random() < 0.98 else rng.randrange(1 << 32)
            with open(path, "wb") as f:
                if size:
                    f.truncate(size)
            t = base_time + rng.randrange(20 * 365 * 86400)
            os.utime(path, (t, t))
        made += 1
    with open(stamp, "w") as f:
        f.write(want)
    print(f"{a.root}: {made} entries in {len(folders)} folders", file=sys.stderr)


if __name__ == "__main__":
    main()
