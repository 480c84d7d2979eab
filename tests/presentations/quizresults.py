"""Checks a quiz's results file as a spreadsheet reads it, with Python's csv.

Usage: quizresults.py FILE EXPECTED   EXPECTED is a JSON list of rows, each [explanation, completed, frames, chosen,
correct, earned, possible], frames being the updates of 1/60 s that the exercise was current. The time field must be
those seconds rounded, halves away from zero, as hh:mm:ss. Prints what differs and exits 1.
"""
import csv
import json
import sys
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

HEADER = ["Explanation", "Completed", "Time (hrs:mins:secs)", "Chosen Answer", "Correct Answer", "Points Earned",
          "Possible Points"]
STEP = 1 / 60


def clock(frames):
    seconds = int(Decimal(frames * STEP).quantize(Decimal(1), rounding=ROUND_HALF_UP))
    return f"{seconds // 3600:02}:{seconds // 60 % 60:02}:{seconds % 60:02}"


def main(file, expected):
    with open(file, newline="") as text:
        rows = list(csv.reader(text))
    if Path(file).read_bytes().endswith(b"\n"):
        print("the file ends in a line end")
        sys.exit(1)
    wanted = [HEADER] + [[e, c, clock(f), chosen, correct, str(earned), str(possible)]
                         for e, c, f, chosen, correct, earned, possible in json.loads(expected)]
    if rows != wanted:
        print(f"read {rows}\nwanted {wanted}")
        sys.exit(1)


if __name__ == "__main__":
    main(*sys.argv[1:])
