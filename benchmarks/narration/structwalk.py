#!/usr/bin/python3
"""A walk over a narration's record stream with Python's struct: each record's time and length, in steps of half a
second, taking every record that is due, as a player would.

usage: structwalk.py STREAM   prints the best of three walk times, in seconds
"""
import struct
import sys
import time

STEP = 0.5


def walk(data):
    position, clock, taken = 0, 0.0, 0
    while position < len(data):
        clock += STEP
        while position < len(data):
            record_time, length = struct.unpack_from("<dI", data, position)
            if record_time > clock:
                break
            entries = data[position + 12:position + 12 + length]
            taken += len(entries) > 0
            position += 12 + length
    return taken


def main(path):
    data = open(path, "rb").read()
    times = []
    for _ in range(3):
        start = time.perf_counter()
        walk(data)
        times.append(time.perf_counter() - start)
    print(min(times))


if __name__ == "__main__":
    main(sys.argv[1])
