#!/usr/bin/python3
"""The peers of the split benchmark, each printing the seconds that its work takes, best of three.

usage: peer.py strip TRIANGLES   NumPy's vectorised cut of a strip along y whose every triangle has corners at x = -1
                                 and x = 1, cut by the plane x = 0.1; each triangle becomes one on the side of its lone
                                 corner and two on the other, and neighbours share the vertex of their cut edge
       peer.py clip FILE PX PY PZ NX NY NZ
                                 VTK's vtkClipPolyData of a mesh by the plane through P with normal N, keeping both
                                 sides; FILE holds an u32 vertex count, an u32 triangle count, the positions as f32
                                 triples and the triangles as u32 triples
       peer.py merge VERTICES INDICES
                                 NumPy's join of two meshes of that many four-word vertices and indices: the vertices
                                 one after the other, and the second's indices offset by the first's vertex count
"""
import sys
import time

import numpy as np


def best_of_three(work):
    best = float("inf")
    for _ in range(3):
        begin = time.perf_counter()
        result = work()
        best = min(best, time.perf_counter() - begin)
    return best, result


def cut_strip(count):
    rows = count // 2 + 1
    positions = np.zeros((2 * rows, 3), np.float32)
    positions[0::2, 0], positions[1::2, 0] = -1, 1
    positions[:, 1] = np.repeat(np.arange(rows, dtype=np.float32), 2)
    left, right = np.arange(0, 2 * rows - 2, 2), np.arange(1, 2 * rows - 2, 2)
    triangles = np.concatenate([np.stack([left, right, left + 2], 1), np.stack([right, right + 2, left + 2], 1)])
    normal, offset = np.array([1, 0, 0], np.float32), np.float32(0.1)

    def cut():
        distance = positions @ normal - offset
        positive = distance[triangles] > 0
        lone_is_positive = positive.sum(1) == 1
        lone = np.argmax(positive == lone_is_positive[:, None], axis=1)
        turn = (lone[:, None] + np.arange(1, 4)) % 3
        ordered = np.take_along_axis(triangles, turn, 1)
        a, b, c = ordered[:, 0], ordered[:, 1], ordered[:, 2]
        # A cut edge is shared by two triangles, which share its cut vertex, as our split does.
        edges = np.concatenate([np.stack([a, c], 1), np.stack([b, c], 1)])
        edges.sort(axis=1)
        keys = edges[:, 0].astype(np.int64) * len(positions) + edges[:, 1]
        unique, slot = np.unique(keys, return_inverse=True)
        start, end = unique // len(positions), unique % len(positions)
        t = (distance[end] / (distance[end] - distance[start]))[:, None]
        cut = positions[end] + t * (positions[start] - positions[end])
        first, second = np.split(len(positions) + slot, 2)
        vertices = np.concatenate([positions, cut])
        lone_side = np.stack([first, second, c], 1)
        pair_side = np.concatenate([np.stack([a, b, second], 1), np.stack([a, second, first], 1)])
        return vertices, lone_side, pair_side

    seconds, (vertices, lone_side, pair_side) = best_of_three(cut)
    assert len(lone_side) == count and len(pair_side) == 2 * count and len(vertices) == len(positions) + count + 1
    return seconds


def clip(path, point, normal):
    import vtk
    from vtk.util import numpy_support

    with open(path, "rb") as file:
        vertex_count, triangle_count = np.fromfile(file, np.uint32, 2)
        positions = np.fromfile(file, np.float32, 3 * int(vertex_count)).reshape(-1, 3)
        triangles = np.fromfile(file, np.uint32, 3 * int(triangle_count)).astype(np.int64)
    points = vtk.vtkPoints()
    points.SetData(numpy_support.numpy_to_vtk(positions, deep=True))
    polygons = vtk.vtkCellArray()
    offsets = np.arange(0, len(triangles) + 1, 3, dtype=np.int64)
    polygons.SetData(numpy_support.numpy_to_vtkIdTypeArray(offsets, deep=True),
                     numpy_support.numpy_to_vtkIdTypeArray(triangles, deep=True))
    mesh = vtk.vtkPolyData()
    mesh.SetPoints(points)
    mesh.SetPolys(polygons)

    plane = vtk.vtkPlane()
    plane.SetOrigin(*point)
    plane.SetNormal(*normal)
    clipper = vtk.vtkClipPolyData()
    clipper.SetInputData(mesh)
    clipper.SetClipFunction(plane)
    clipper.GenerateClippedOutputOn()

    def run():
        clipper.Modified()
        clipper.Update()
        return clipper.GetOutput().GetNumberOfCells() + clipper.GetClippedOutput().GetNumberOfCells()

    seconds, cells = best_of_three(run)
    assert cells >= triangle_count
    return seconds


def merge(vertex_count, index_count):
    rng = np.random.default_rng(1)
    vertices = [rng.random((vertex_count, 4), np.float32) for _ in range(2)]
    indices = [rng.integers(0, vertex_count, index_count, np.uint32) for _ in range(2)]

    def join():
        return np.concatenate(vertices), np.concatenate([indices[0], indices[1] + np.uint32(vertex_count)])

    seconds, (joined, offset) = best_of_three(join)
    assert len(joined) == 2 * vertex_count and offset[index_count] == indices[1][0] + vertex_count
    return seconds


command, arguments = sys.argv[1], sys.argv[2:]
if command == "strip":
    print(cut_strip(int(arguments[0])))
elif command == "clip":
    values = [float(value) for value in arguments[1:]]
    print(clip(arguments[0], values[:3], values[3:]))
elif command == "merge":
    print(merge(int(arguments[0]), int(arguments[1])))
else:
    sys.exit(__doc__)
