#!/usr/bin/env python3
"""Writes a program folder whose one database indexes a tree, for the search benchmark.

usage: index_files.py write ROOT HOME        index ROOT into HOME/databases (title "Tree")
       index_files.py replicate SRC DST N    DST holds one database of N copies of SRC's, each copy
                                             under its own folder prefix "/copyK" (title "TreeN")
       index_files.py paths HOME             print every Folder+Name of HOME's database (for plocate)
       index_files.py realname HOME          print the RealName of HOME's database
       index_files.py maildir HOME N KIND    HOME holds one database of N mail files in 200 Maildir
                                             folders; KIND "many": every name has its own extension,
                                             as Maildir names do ("1700000123.M5P77.host,S=4096:2,S");
                                             "one": the same names ending in ".eml" (title "Mail")

The index files follow the program's format to the byte: the item file RealName.dbt starts with
";Databases - NOT EDIT - v.2020", then FolderNumber[///]Name[///]Type[///]Size[///]Modified; the
folder file RealName.prt holds FolderNumber[///]path/ with line k numbered k; CR LF after every line.
The walk lists a folder's files, then its subfolders, then walks those; a folder gets its record when
its listing yields the first entry. Modified is the local wall-clock time read as if it were UTC.
This stands in for `qel index` until that command exists; it is not the program's indexer.
"""
import calendar
import os
import sys
import time

SEP = "[///]"
HEADER = ";Databases - NOT EDIT - v.2020"
REAL_NAME = "benchtreeaaaa"


def wall_clock(t):
    return calendar.timegm(time.localtime(int(t)))


def clean(name):
    return name.replace("\r", "?").replace("\n", "?")


def write_index(root, home):
    dbdir = os.path.join(home, "databases")
    os.makedirs(dbdir, exist_ok=True)
    items = open(os.path.join(dbdir, REAL_NAME + ".dbt"), "w", encoding="utf-8", errors="surrogateescape", newline="")
    folders = open(os.path.join(dbdir, REAL_NAME + ".prt"), "w", encoding="utf-8", errors="surrogateescape", newline="")
    items.write(HEADER + "\r\n")
    count = 0
    next_number = 0

    def folder_record(path):
        nonlocal next_number
        folders.write(f"{next_number}{SEP}{path}\r\n")
        next_number += 1
        return next_number - 1

    def walk(path, number):
        nonlocal count
        try:
            entries = list(os.scandir(path))
        except OSError:
            return
        if entries and number is None:
            number = folder_record(path + "/")
        files = [e for e in entries if not e.is_dir(follow_symlinks=False)]
        dirs = [e for e in entries if e.is_dir(follow_symlinks=False)]
        for e in files + dirs:
            st = e.stat(follow_symlinks=False)
            link = e.is_symlink()
            if link:
                kind = "F" if e.is_dir() else "A"
            else:
                kind = "f" if e.is_dir(follow_symlinks=False) else "a"
            size = 0 if kind in "fF" else st.st_size
            items.write(f"{number}{SEP}{clean(e.name)}{SEP}{kind}{SEP}{size}{SEP}{wall_clock(st.st_mtime)}\r\n")
            count += 1
        for e in dirs:
            walk(e.path, None)

    root = os.path.abspath(root).rstrip("/")
    walk(root, folder_record(root + "/"))
    items.close()
    folders.close()
    write_registry(dbdir, "Tree", count)


def real_name_of(home):
    for line in open(os.path.join(home, "databases", "Databases.ini"), encoding="utf-8"):
        if line[:16] == "       RealName:":
            return line[16:].strip()
    sys.exit(f"{home}: no database in Databases.ini")


def replicate(src, dst, n):
    sdb, ddb = os.path.join(src, "databases"), os.path.join(dst, "databases")
    src_name = real_name_of(src)
    os.makedirs(ddb, exist_ok=True)
    src_folders = open(os.path.join(sdb, src_name + ".prt"), "rb").read().split(b"\r\n")[:-1]
    src_items = open(os.path.join(sdb, src_name + ".dbt"), "rb").read().split(b"\r\n")[1:-1]
    sep = SEP.encode()
    with open(os.path.join(ddb, REAL_NAME + ".prt"), "wb") as pf, open(os.path.join(ddb, REAL_NAME + ".dbt"), "wb") as df:
        df.write(HEADER.encode() + b"\r\n")
        for k in range(n):
            offset = k * len(src_folders)
            prefix = f"/copy{k}".encode()
            for line in src_folders:
                num, path = line.split(sep, 1)
                pf.write(str(int(num) + offset).encode() + sep + prefix + path + b"\r\n")
            for line in src_items:
                num, rest = line.split(sep, 1)
                df.write(str(int(num) + offset).encode() + sep + rest + b"\r\n")
    write_registry(ddb, f"Tree{n}", n * len(src_items))


def paths(home):
    db = os.path.join(home, "databases")
    name = real_name_of(home)
    folders = [l.split(SEP.encode(), 1)[1] for l in open(os.path.join(db, name + ".prt"), "rb").read().split(b"\r\n")[:-1]]
    out = sys.stdout.buffer
    for line in open(os.path.join(db, name + ".dbt"), "rb").read().split(b"\r\n")[1:-1]:
        f = line.split(SEP.encode())
        out.write(folders[int(f[0])] + f[1] + b"\n")


def maildir(home, n, kind):
    dbdir = os.path.join(home, "databases")
    os.makedirs(dbdir, exist_ok=True)
    per_folder = max(1, n // 200)
    with open(os.path.join(dbdir, REAL_NAME + ".prt"), "w", newline="") as pf, \
            open(os.path.join(dbdir, REAL_NAME + ".dbt"), "w", newline="") as df:
        df.write(HEADER + "\r\n")
        for i in range(n):
            folder = i // per_folder
            if i % per_folder == 0:
                pf.write(f"{folder}{SEP}/home/user/Maildir/.box{folder}/cur/\r\n")
            name = f"{1700000000 + i}.M{i * 7 % 1000003}P{i % 65536}.mailhost,S={4096 + i % 9000}:2,S"
            if kind == "one":
                name = name.replace(".", "_") + ".eml"
            df.write(f"{folder}{SEP}{name}{SEP}a{SEP}{4096 + i % 9000}{SEP}{1700000000 + i}\r\n")
    write_registry(dbdir, "Mail", n)


def write_registry(dbdir, title, total):
    keys = [("Active", "True"), ("NameDatabase", title), ("Include", "/bench" + SEP), ("Exclude", ""),
            ("TotalItems", str(total)), ("SizeDatabase", "0"), ("TimeIndex", "-"), ("LastUpdate", "0"),
            ("ScheduledDB", "False"), ("Every", "12"), ("TimeEvery", "1"), ("StartDate", "0"), ("StartTime", "0"),
            ("RealName", REAL_NAME), ("ID", "<null>")]
    lines = [HEADER, "NumberDatabases:1", ""] + [f"{k:>15}:{v}" for k, v in keys] + [""]
    with open(os.path.join(dbdir, "Databases.ini"), "w", encoding="utf-8", newline="") as f:
        f.write("".join(l + "\r\n" for l in lines))


if __name__ == "__main__":
    cmd = sys.argv[1:2]
    if cmd == ["write"] and len(sys.argv) == 4:
        write_index(sys.argv[2], sys.argv[3])
    elif cmd == ["replicate"] and len(sys.argv) == 5:
        replicate(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif cmd == ["realname"] and len(sys.argv) == 3:
        print(real_name_of(sys.argv[2]))
    elif cmd == ["maildir"] and len(sys.argv) == 5:
        maildir(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif cmd == ["paths"] and len(sys.argv) == 3:
        paths(sys.argv[2])
    else:
        sys.exit(__doc__)
