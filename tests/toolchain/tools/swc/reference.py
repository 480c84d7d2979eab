"""Checks the tracing tool's results with programs of their own.

Usage: reference.py COMMAND FOLDER   A failed check ends with an exception.
  tree   FOLDER/expected.json names the scripted nodes (position, radius) and edges; FOLDER/*.swc is the export, read
         with csv into networkx: the same graph, positions within 1e-4 and radii within 1e-4 relative.
  pairs  FOLDER/points.json holds points and a radius; writes FOLDER/pairs.json, the number of pairs that
         scipy's cKDTree finds within it.
  paths  FOLDER/paths.json: traces through the helper graph are networkx's shortest paths.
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


def paths(folder):
    """FOLDER/paths.json: points, a radius and searches of [start, goal, trace or null]. A trace must be a shortest
    path of the graph that joins the points within the radius, and a missing one must have no path."""
    data = json.loads((folder / "paths.json").read_text())
    points = np.array(data["points"])
    graph = nx.Graph()
    graph.add_nodes_from(range(len(points)))
    for a, b in cKDTree(points).query_pairs(data["radius"]):
        graph.add_edge(a, b, weight=float(np.linalg.norm(points[a] - points[b])))
    for start, goal, trace in data["searches"]:
        if trace is None:
            assert not nx.has_path(graph, start, goal), (start, goal)
            continue
        assert trace[0] == start and trace[-1] == goal, (start, goal, trace)
        assert all(graph.has_edge(a, b) for a, b in zip(trace, trace[1:])), trace
        length = sum(graph[a][b]["weight"] for a, b in zip(trace, trace[1:]))
        shortest = nx.shortest_path_length(graph, start, goal, weight="weight")
        assert abs(length - shortest) < 1e-6, (trace, length, nx.shortest_path(graph, start, goal, weight="weight"))


COMMANDS = {"tree": tree, "pairs": pairs, "paths": paths}

if __name__ == "__main__":
    COMMANDS[sys.argv[1]](Path(sys.argv[2]))
