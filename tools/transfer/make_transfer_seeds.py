#!/usr/bin/env python3
"""Writes the two resources of the migration of guides kept by older versions:

    transfer_before_data.zip      the seed of the old tree: "orvianta/newdata", an SQLite
                                  database with the table "book" as older versions made it
                                  (without the columns later versions added), no rows
    transfer_before_datamap.sqlite the table "tmap_distinct" mapping old PDF guides (oid,
                                  osize) to the current guides of the sample content

Deterministic: the same bytes on every run.

    python3 tools/transfer/make_transfer_seeds.py [output folder]   (default: resources/)
"""
import os
import sqlite3
import sys
import tempfile
import zipfile

OLD_BOOK_COLUMNS = ["id", "name", "ver", "type", "product_url", "download", "avail", "image_name",
                    "image_url", "ctime", "local_time", "p_mdd_name", "p_mdd_id", "filesize", "is_temp"]

MAP_COLUMNS = ["oid", "oname", "osize", "id", "ver", "file", "size", "name", "type", "mddid", "icon",
               "status", "download", "ctime", "product_url", "image_name", "image_url", "p_mdd_id",
               "p_mdd_name"]

# Old PDF guides of the sample destinations and the current guides that replaced them.
MAP_ROWS = [
    ("9001", "上海PDF", "1024", "102", "2.8", "http://dl.orvianta.test/book/102_2.8.zip", "15728640", "上海",
     "0", "10099", "", "1", "0", "1417363200", "", "102.jpg", "http://img.orvianta.test/book/102.jpg", "", "上海"),
    ("9002", "西安PDF", "2048", "103", "2.1", "http://dl.orvianta.test/book/103_2.1.zip", "12582912", "西安",
     "0", "10195", "", "1", "0", "1417363200", "", "103.jpg", "http://img.orvianta.test/book/103.jpg", "", "西安"),
    ("9003", "东京PDF", "4096", "104", "4.0", "http://dl.orvianta.test/book/104_4.0.zip", "25165824", "东京",
     "0", "10222", "", "1", "0", "1417363200", "", "104.jpg", "http://img.orvianta.test/book/104.jpg", "", "东京"),
]


def database_bytes(build):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "db.sqlite")
        db = sqlite3.connect(path)
        build(db)
        db.commit()
        db.execute("VACUUM")
        db.close()
        with open(path, "rb") as f:
            return f.read()


def old_database(db):
    db.execute("CREATE TABLE book (%s)" % ", ".join(
        ("%s TEXT PRIMARY KEY" if c == "id" else "%s TEXT") % c for c in OLD_BOOK_COLUMNS))


def map_database(db):
    db.execute("CREATE TABLE tmap_distinct (%s)" % ", ".join("%s TEXT" % c for c in MAP_COLUMNS))
    db.executemany("INSERT INTO tmap_distinct VALUES (%s)" % ",".join("?" * len(MAP_COLUMNS)), MAP_ROWS)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    stamp = (2014, 12, 1, 0, 0, 0)
    with zipfile.ZipFile(os.path.join(out, "transfer_before_data.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for folder in ("orvianta/", "files/", "task/", "htmlfiles/"):
            z.writestr(zipfile.ZipInfo(folder, stamp), b"")
        info = zipfile.ZipInfo("orvianta/newdata", stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, database_bytes(old_database))
    with open(os.path.join(out, "transfer_before_datamap.sqlite"), "wb") as f:
        f.write(database_bytes(map_database))


if __name__ == "__main__":
    main()
