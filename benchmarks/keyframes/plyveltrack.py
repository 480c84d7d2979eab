#!/usr/bin/python3
"""plyvel putting and getting a stored movie's bytes in a LevelDB of its own.

usage: plyveltrack.py RECORD FOLDER   prints the best of five put times and of five get times, in seconds
"""
import shutil
import sys
import time

import plyvel

KEY = b"default::worldStateTrack"


def best(action):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def main(record_path, folder):
    record = open(record_path, "rb").read()
    shutil.rmtree(folder, ignore_errors=True)
    db = plyvel.DB(folder, create_if_missing=True)
    put = best(lambda: db.put(KEY, record))
    get = best(lambda: db.get(KEY))
    db.close()
    print(put, get)


main(*sys.argv[1:])
