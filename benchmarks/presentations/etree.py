"""Parses a learning-module file with xml.etree and walks every exercise and its children, as the loader does; prints
the seconds that took. Usage: etree.py FILE."""
import sys
import time
import xml.etree.ElementTree as ET

start = time.perf_counter()
root = ET.parse(sys.argv[1]).getroot()
count = 0
for exercise in root:
    attributes = (exercise.get("prompt"), exercise.get("explanation"), exercise.get("points"))
    count += sum(1 for child in exercise if child.get("value") is not None) + len(attributes)
print(time.perf_counter() - start)
