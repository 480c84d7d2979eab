"""Checks the tracing tool's results with programs of their own.

Usage: reference.py COMMAND FOLDER   A failed check ends with an exception.
  tree   FOLDER/expected.json names the scripted nodes (position, radius) and edges; FOLDER/*.swc is the export, read
         with csv into networkx: the same graph, positions within 1e-4 and radii within 1e-4 relative.
  pairs  FOLDER/points.json holds points and a radius; writes FOLDER/pairs.json, the number of pairs that
         scipy's cKDTree finds within it.
"""

import csv
import json
import sys
from pathlib import Path

import networkx as nx
import numpy as np
from scipy.spatial import cKDTree


def tree(folder):
    expected = json.loads((folder / "expected.json").read_text())
    graph = nx.Graph()
    for path in sorted(folder.glob("*.swc")):
        offset = graph.number_of_nodes()
        with path.open() as file:
            rows = [row for row in csv.reader(file, delimiter=" ") if row and not row[0].startswith("#")]
        for n, _, x, y, z, r, p in rows:
            graph.add_node(offset + int(n), position=np.array([float(x), float(y), float(z)]), radius=float(r))
        for n, *_, p in rows:
            if int(p) != -1:
                graph.add_edge(offset + int(n), offset + int(p))

    scripted = nx.Graph()
    for i, node in enumerate(expected["nodes"]):
        scripted.add_node(i, position=np.array(node["position"]), radius=node["radius"])
    scripted.add_edges_from(expected["edges"])

    def same(a, b):
        return (np.abs(a["position"] - b["position"]).max() < 1e-4 and
                abs(a["radius"] - b["radius"]) <= 1e-4 * abs(b["radius"]))

    assert nx.is_isomorphic(graph, scripted, node_match=same), (
        sorted(graph.edges), sorted(scripted.edges),
        [(n, d["position"], d["radius"]) for n, d in graph.nodes(data=True)])


def pairs(folder):
    data = json.loads((folder / "points.json").read_text())
    found = cKDTree(np.array(data["points"])).query_pairs(data["radius"])
    (folder / "pairs.json").write_text(json.dumps({"pairs": len(found)}))


COMMANDS = {"tree": tree, "pairs": pairs}

if __name__ == "__main__":
    COMMANDS[sys.argv[1]](Path(sys.argv[2]))
