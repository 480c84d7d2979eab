"""Checks the skeleton's files with programs of their own: networkx for graphs, NumPy for Sholl counts, and NEURON's
nrniv for hoc files.

Usage: reference.py COMMAND FOLDER   A failed check ends with an exception.
"""

import csv
import json
import subprocess
import sys
from pathlib import Path

import networkx as nx
import numpy as np


def read_swc(path):
    """Rows of (number, type, x, y, z, radius, parent)."""
    rows = []
    for line in Path(path).read_text().splitlines():
        if line and not line.startswith("#"):
            n, t, x, y, z, r, p = line.split()
            rows.append((int(n), int(t), float(x), float(y), float(z), float(r), int(p)))
    return rows


def components(folder):
    """The exported graph's connected components must be those the library reports."""
    data = json.loads((folder / "graph.json").read_text())
    graph = nx.Graph()
    graph.add_nodes_from(data["vertices"])
    graph.add_edges_from(data["edges"])
    expected = sorted(sorted(c) for c in nx.connected_components(graph))
    actual = sorted(sorted(c) for c in data["components"])
    assert expected == actual, (expected, actual)

    helpers = nx.Graph()
    nodes = np.array(data["helperNodes"])
    for i, a in enumerate(nodes):
        for j, b in enumerate(nodes):
            d = np.linalg.norm(a - b)
            if i != j and d <= data["radius"] and d > 0:
                helpers.add_edge(i, j, weight=d)
    for start, goal, length in data["paths"]:
        expected = nx.dijkstra_path_length(helpers, start, goal)
        assert abs(expected - length) < 1e-4, (start, goal, expected, length)


def sholl(folder):
    """Crossings of each sphere by the exported tree, counted with NumPy."""
    rows = read_swc(folder / "tree00000.swc")
    step = float((folder / "step.txt").read_text())
    points = np.array([r[2:5] for r in rows], dtype=np.float32)
    origin = points[0]
    shell = np.ceil(np.linalg.norm(points - origin, axis=1) / step).astype(int)
    counts = {}
    for number, *_, parent in rows:
        if parent == -1:
            continue
        a, b = sorted((shell[number - 1], shell[parent - 1]))
        for k in range(max(a, 1), b):
            counts[k] = counts.get(k, 0) + 1
    lines = (folder / "sholl.csv").read_bytes().decode().split("\r\n")
    table = {int(k): int(c) for k, _, c in csv.reader(lines[3:-1], skipinitialspace=True)}
    assert all(table.get(k, 0) == c for k, c in counts.items()) and sum(table.values()) == sum(counts.values()), (
        table, counts)
    assert int(lines[1].split(": ")[1]) == sum(counts.values())


HOC_DUMP = """
objref sr
forall {
    sr = new SectionRef()
    if (sr.has_parent) { sr.parent { strdef p
        p = secname() } } else { p = "none" }
    printf("%s %s %d\\n", secname(), p, n3d())
}
"""


def hoc(folder):
    """nrniv must read the export with the parents, point counts and lists that the SWC export implies."""
    driver = folder / "dump.hoc"
    lists = json.loads((folder / "lists.json").read_text())
    body = ['load_file("%s")' % (folder / "cell.hoc")]
    body.append(HOC_DUMP.replace("strdef p\n        ", ""))
    for name in set(lists.values()):
        body.append('forsec %s { printf("list %s %%s\\n", secname()) }' % (name, name))
    driver.write_text("strdef p\n" + "\n".join(body) + "\nquit()\n")
    output = subprocess.run(["nrniv", "-nobanner", str(driver)], capture_output=True, text=True, check=True).stdout

    swc = {r[0]: r for r in read_swc(folder / "cell00000.swc")}
    sections, membership = {}, {}
    text = (folder / "cell.hoc").read_text()
    for line in output.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0].startswith("sections["):
            sections[parts[0]] = (parts[1], int(parts[2]))
        elif len(parts) == 3 and parts[0] == "list":
            membership[parts[2]] = parts[1]

    points = {}
    current = None
    for line in text.splitlines():
        if line.startswith("sections[") and line.endswith("{"):
            current = line.split()[0]
            points[current] = []
        elif "pt3dadd" in line:
            points[current].append(int(line.split("SWC ID = ")[1]))
    assert set(sections) == set(points), (sections.keys(), points.keys())
    written = [n for ids in points.values() for n in ids]
    assert sorted(written) == sorted(swc), "every vertex once"

    def joined(a, b):
        return swc[a][6] == b or swc[b][6] == a

    for name, (parent, n3d) in sections.items():
        ids = points[name]
        assert n3d == len(ids), (name, n3d, ids)
        assert all(joined(a, b) for a, b in zip(ids, ids[1:])), (name, ids)
        if parent != "none":
            assert joined(points[parent][-1], ids[0]), (name, parent)
        else:
            assert all(not joined(ids[0], p[-1]) for p in points.values() if p is not ids), name
        names = {swc[i][1] for i in ids[:-1] or ids}
        assert len(names) == 1 and lists[str(names.pop())] == membership[name], (name, membership.get(name))


def contraction(folder):
    """The contracted skeleton's nodes are the roots and the vertices of degree other than 2, each hanging from the
    first node on its way to its root."""
    data = json.loads((folder / "graph.json").read_text())
    graph = nx.Graph()
    graph.add_nodes_from(data["vertices"])
    graph.add_edges_from(data["edges"])
    children = {child for _, child in data["edges"]}
    roots = {v for v in data["vertices"] if v not in children}
    expected = {v for v in graph if graph.degree(v) != 2} | roots
    actual = {node: (parent_vertex, parent_node) for node, parent_vertex, parent_node in data["nodes"]}
    assert set(actual) == expected, sorted(set(actual) ^ expected)
    for component in nx.connected_components(graph):
        (root,) = roots & component
        for node in expected & component:
            if node == root:
                assert actual[node] == (-1, -1), (node, actual[node])
                continue
            path = nx.shortest_path(graph, node, root)
            first_node = next(v for v in path[1:] if v in expected)
            assert actual[node] == (path[1], first_node), (node, actual[node], path)


COMMANDS = {"contraction": contraction, "components": components, "sholl": sholl, "hoc": hoc}

if __name__ == "__main__":
    COMMANDS[sys.argv[1]](Path(sys.argv[2]))
