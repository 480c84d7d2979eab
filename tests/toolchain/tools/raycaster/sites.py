"""Reads, without the library, the sites that raycaster_test.cpp exported, and checks the first site's measurement.
Usage: sites.py CSV_FILE THICKNESS POROSITY

The file is written in the Windows code page, as spreadsheets there expect."""

import csv
import sys

path, thickness, porosity = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
with open(path, newline="", encoding="cp1252") as table:
    rows = [[field.strip() for field in row] for row in csv.reader(table) if row]

header, site = rows[0], rows[1]
assert header[1] == "Site Number" and header[2] == "Basis Weight (g/m\u00b2)", header
assert header[3].startswith("Average Thickness") and header[4] == "Average Porosity", header
assert int(site[1]) == 1, site
assert abs(float(site[3]) - thickness) <= 1, (site, thickness)
assert abs(float(site[4]) - porosity) <= 0.01, (site, porosity)
print("sites", len(rows) - 1)
