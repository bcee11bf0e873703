#!/usr/bin/env python3
"""Writes a program folder of several databases that share part of their files, for bench_copies.sh.

usage: copies_catalogue.py HOME ENTRIES TITLE... [--seed S]

HOME/databases gets one database per TITLE, ENTRIES item records each (files, and a folder entry
for every 40 files), registered in that order. Every disk holds about 60 % of its files from one
shared pool of names, sizes and times (so each of those has copies on other disks; one in ten of them
two seconds off, as a FAT disk records it) and 40 % of its own. Names are drawn from a word list with
a serial number and common extensions, sizes from 0 bytes to a few GB, times over twenty years. The
same arguments always give the same files; a HOME whose stamp file matches is left as it is.

The index files follow the program's format to the byte: the item file RealName.dbt starts with
";Databases - NOT EDIT - v.2020", then FolderNumber[///]Name[///]Type[///]Size[///]Modified; the
folder file RealName.prt holds FolderNumber[///]path/ with line k numbered k; CR LF after every line.
"""
import os
import random
import sys

SEP = "[///]"
HEADER = ";Databases - NOT EDIT - v.2020"
WORDS = ("holiday canon nikon report invoice draft final backup music track album cover photo scan "
         "summer winter paris london madrid beach family project budget notes letter thesis chapter "
         "video clip raw export print archive mail contract img dsc sample test data readme").split()
EXTS = "jpg jpg png raw nef txt pdf doc xls mp3 flac mp4 mov zip iso log csv".split()
FILES_PER_FOLDER = 40


def real_name(title):
    return (title.lower() + "x" * 13)[:13]


def pool_file(rng, serial):
    name = f"{rng.choice(WORDS)}_{rng.choice(WORDS)}_{serial:07d}.{rng.choice(EXTS)}"
    size = int(rng.paretovariate(1.2) * 20000) if rng.random() < 0.97 else 0
    return name, min(size, 4 << 30), 946684800 + 2 * rng.randrange(320_000_000)


def write_database(dbdir, title, entries, pool, rng):
    rn = real_name(title)
    items = open(os.path.join(dbdir, rn + ".dbt"), "w", encoding="utf-8", newline="")
    folders = open(os.path.join(dbdir, rn + ".prt"), "w", encoding="utf-8", newline="")
    items.write(HEADER + "\r\n")
    written = folder = 0
    own = 0
    while written < entries:
        folders.write(f"{folder}{SEP}/media/{title}/d{folder // 100}/f{folder}/\r\n")
        lines = []
        for _ in range(min(FILES_PER_FOLDER, entries - written)):
            if rng.random() < 0.6:
                name, size, modified = pool[rng.randrange(len(pool))]
                if rng.random() < 0.1:
                    modified += 2
            else:
                own += 1
                name, size, modified = pool_file(rng, 5_000_000 + own)
            lines.append(f"{folder}{SEP}{name}{SEP}a{SEP}{size}{SEP}{modified}\r\n")
        written += len(lines)
        if written < entries:
            lines.append(f"{folder}{SEP}sub{folder + 1}{SEP}f{SEP}0{SEP}1600000000\r\n")
            written += 1
        items.write("".join(lines))
        folder += 1
    items.close()
    folders.close()
    return rn, written


def write_registry(dbdir, rows):
    lines = [HEADER, f"NumberDatabases:{len(rows)}", ""]
    for title, rn, total in rows:
        keys = [("Active", "True"), ("NameDatabase", title), ("Include", f"/media/{title}/" + SEP), ("Exclude", ""),
                ("TotalItems", str(total)), ("SizeDatabase", "0"), ("TimeIndex", "-"), ("LastUpdate", "0"),
                ("ScheduledDB", "False"), ("Every", "12"), ("TimeEvery", "1"), ("StartDate", "0"),
                ("StartTime", "0"), ("RealName", rn), ("ID", "<null>")]
        lines += [f"{k:>15}:{v}" for k, v in keys] + [""]
    with open(os.path.join(dbdir, "Databases.ini"), "w", encoding="utf-8", newline="") as f:
        f.write("".join(l + "\r\n" for l in lines))


def main():
    args = sys.argv[1:]
    seed = 2023
    if "--seed" in args:
        i = args.index("--seed")
        seed = int(args[i + 1])
        del args[i:i + 2]
    if len(args) < 3:
        sys.exit(__doc__)
    home, entries, titles = args[0], int(args[1]), args[2:]
    stamp = os.path.join(home, "copies.stamp")
    want = f"entries={entries} titles={' '.join(titles)} seed={seed}\n"
    if os.path.exists(stamp) and open(stamp).read() == want:
        print(f"{home}: already written ({want.strip()})", file=sys.stderr)
        return
    dbdir = os.path.join(home, "databases")
    os.makedirs(dbdir, exist_ok=True)
    rng = random.Random(seed)
    pool = [pool_file(rng, serial) for serial in range(entries)]
    rows = []
    for title in titles:
        rn, total = write_database(dbdir, title, entries, pool, rng)
        rows.append((title, rn, total))
    write_registry(dbdir, rows)
    with open(stamp, "w") as f:
        f.write(want)


if __name__ == "__main__":
    main()
