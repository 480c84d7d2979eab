"""Meshes cut by planes and joined, held against VTK's clipping and NumPy's concatenation."""
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np
import vtk
from skimage.measure import marching_cubes
from vtk.util.numpy_support import numpy_to_vtk, numpy_to_vtkIdTypeArray

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "mesh-probe"
CENTRE = np.array([10.0, 11.0, 12.0])


def ball(radius=7.5):
    grid = np.mgrid[0:24, 0:24, 0:24].transpose(1, 2, 3, 0) - CENTRE
    points, faces, _, _ = marching_cubes(np.linalg.norm(grid, axis=-1), radius)
    return points + 0.0, faces


def write_obj(path, points, faces, colors=None, uvs=None):
    lines = []
    for i, p in enumerate(points):
        line = "v %.9g %.9g %.9g" % tuple(p)
        if colors is not None:
            line += " %.9g %.9g %.9g" % tuple((colors[i] + 0.5) / 255)
        lines.append(line)
        if uvs is not None:
            lines.append("vt %.9g %.9g" % tuple(uvs[i]))
    corner = "%d/%d" if uvs is not None else "%d"
    for f in faces + 1:
        lines.append("f " + " ".join(corner % ((c,) * corner.count("%d")) for c in f))
    Path(path).write_text("\n".join(lines) + "\n")


def read_obj(path):
    points, colors, uvs, faces = [], [], [], []
    for line in Path(path).read_text().splitlines():
        word, *values = line.split()
        if word == "v":
            points.append([float(v) for v in values[:3]])
            colors.append([int(float(v) * 255) for v in values[3:]])
        elif word == "vt":
            uvs.append([float(v) for v in values])
        elif word == "f":
            faces.append([int(v.split("/")[0]) - 1 for v in values])
    return np.array(points).reshape(-1, 3), np.array(faces, int).reshape(-1, 3), np.array(colors), np.array(uvs)


def area(points, faces):
    a, b, c = (points[faces[:, i]] for i in range(3))
    return np.linalg.norm(np.cross(b - a, c - a), axis=1).sum() / 2


def clipped_area(points, faces, origin, normal, positive):
    polys = vtk.vtkPolyData()
    vtk_points = vtk.vtkPoints()
    vtk_points.SetData(numpy_to_vtk(points, deep=True))
    polys.SetPoints(vtk_points)
    cells = vtk.vtkCellArray()
    cells.SetCells(len(faces), numpy_to_vtkIdTypeArray(np.hstack([np.full((len(faces), 1), 3), faces]).ravel(), True))
    polys.SetPolys(cells)
    plane = vtk.vtkPlane()
    plane.SetOrigin(*origin)
    plane.SetNormal(*normal)
    clip = vtk.vtkClipPolyData()
    clip.SetInputData(polys)
    clip.SetClipFunction(plane)
    clip.SetInsideOut(not positive)
    triangles = vtk.vtkTriangleFilter()
    triangles.SetInputConnection(clip.GetOutputPort())
    mass = vtk.vtkMassProperties()
    mass.SetInputConnection(triangles.GetOutputPort())
    mass.Update()
    return mass.GetSurfaceArea()


def edge_counts(faces):
    edges = np.sort(np.concatenate([faces[:, [0, 1]], faces[:, [1, 2]], faces[:, [2, 0]]]), axis=1)
    return np.unique(edges, axis=0, return_counts=True)


def cut_loop(points, faces):
    """The edges that only one triangle has, as pairs of rounded positions."""
    edges, counts = edge_counts(faces)
    return {tuple(sorted(tuple(np.round(points[v], 4)) for v in edge)) for edge in edges[counts == 1]}


class Split(unittest.TestCase):
    def split(self, source, planes):
        """For each plane the two halves, positive first, and their index widths."""
        numbers = [str(x) for origin, normal in planes for x in (*origin, *normal)]
        lines = subprocess.run([PROBE, "split", source, source.parent, *numbers], check=True,
                               capture_output=True, text=True).stdout.split("\n")
        results = [(read_obj(line.split()[0]), int(line.split()[1])) for line in lines if line]
        return [([results[2 * k][0], results[2 * k + 1][0]], [results[2 * k][1], results[2 * k + 1][1]])
                for k in range(len(planes))]

    def test_the_halves_of_a_closed_ball_are_vtks_clips_and_close_along_one_cut(self):
        points, faces = ball()
        rng = np.random.default_rng(5)
        colors = rng.integers(0, 256, (len(points), 3))
        uvs = points[:, :2] * 0.01
        total = area(points, faces)
        outward = np.sign(np.einsum("ij,ij->i", np.cross(points[faces[:, 1]] - points[faces[:, 0]],
                                                          points[faces[:, 2]] - points[faces[:, 0]]),
                                    points[faces].mean(1) - CENTRE))
        self.assertEqual(abs(outward.sum()), len(faces), "the fixture is not wound consistently")
        with tempfile.TemporaryDirectory() as name:
            source = Path(name) / "ball.obj"
            write_obj(source, points, faces, colors, uvs)
            planes = [(CENTRE + rng.uniform(-6, 6, 3), rng.normal(size=3) * rng.uniform(0.1, 10)) for _ in range(200)]
            for plane, ((origin, normal), (halves, widths)) in enumerate(zip(planes, self.split(source, planes))):
                with self.subTest(plane=plane):
                    areas = [area(p, f) for p, f, _, _ in halves]
                    self.assertAlmostEqual(sum(areas) / total, 1, delta=1e-5)
                    for (p, f, c, uv), side_area, positive, width in zip(halves, areas, (True, False), widths):
                        clipped = clipped_area(points, faces, origin, normal, positive)
                        self.assertAlmostEqual(side_area, clipped, delta=1e-4 * clipped)
                        if not len(f):
                            continue
                        self.assertEqual(width, 2, "a half of this size takes short indices")
                        _, counts = edge_counts(f)
                        self.assertTrue(np.all(counts <= 2))
                        a, b, c3 = (p[f[:, i]] for i in range(3))
                        cross = np.cross(b - a, c3 - a)
                        big = np.linalg.norm(cross, axis=1) > 1e-6
                        winding = np.einsum("ij,ij->i", cross, p[f].mean(1) - CENTRE)[big]
                        self.assertTrue(np.all(np.sign(winding) == outward[0]), "a triangle turned over")
                        np.testing.assert_allclose(uv, p[:, :2] * 0.01, atol=1e-5,
                                                   err_msg="texture coordinates are not interpolated")
                        known = {tuple(row) for row in colors}
                        self.assertTrue(all(tuple(row) in known for row in c), "a colour was made up")
                    loops = [cut_loop(p, f) for p, f, _, _ in halves]
                    self.assertEqual(loops[0], loops[1])
                    for (p, f, _, _), loop in zip(halves, loops):
                        for edge in loop:
                            for corner in edge:
                                self.assertAlmostEqual(np.dot(np.array(corner) - origin, normal)
                                                       / np.linalg.norm(normal), 0, delta=1e-3)

    def test_a_plane_that_misses_leaves_one_half_empty(self):
        points, faces = ball()
        with tempfile.TemporaryDirectory() as name:
            source = Path(name) / "ball.obj"
            write_obj(source, points, faces)
            [((positive, negative), _)] = self.split(source, [(CENTRE + [0, 0, 9], [0, 0, 1])])
        self.assertEqual(len(positive[1]), 0)
        np.testing.assert_allclose(negative[0][negative[1]], points[faces], atol=1e-5)

    def test_a_long_half_gets_long_indices_and_a_short_one_short(self):
        # A grid of 300 by 300 vertices cut at a quarter of its width.
        side = 300
        x, y = np.meshgrid(np.arange(side), np.arange(side), indexing="ij")
        points = np.stack([x.ravel(), y.ravel(), np.zeros(side * side)], -1).astype(float)
        i = np.arange(side * side).reshape(side, side)
        a, b, c, d = i[:-1, :-1].ravel(), i[1:, :-1].ravel(), i[:-1, 1:].ravel(), i[1:, 1:].ravel()
        faces = np.concatenate([np.stack([a, b, d], -1), np.stack([a, d, c], -1)])
        with tempfile.TemporaryDirectory() as name:
            source = Path(name) / "grid.obj"
            write_obj(source, points, faces)
            [(halves, widths)] = self.split(source, [([74.5, 0, 0], [1, 0, 0])])
        counts = [len(p) for p, _, _, _ in halves]
        # 300 edges along the grid and 299 diagonals cross the plane.
        self.assertEqual(counts, [225 * side + 599, 75 * side + 599])
        self.assertEqual(widths, [4, 2])


class Merge(unittest.TestCase):
    def test_merging_concatenates_vertices_and_offsets_the_seconds_triangles(self):
        rng = np.random.default_rng(2)
        for count, width in (1000, 2), (40000, 4):
            with self.subTest(vertices=count), tempfile.TemporaryDirectory() as name:
                folder = Path(name)
                parts = []
                for k in range(2):
                    points = rng.uniform(-5, 5, (count, 3)) + 20 * k
                    # A strip, so that the file's vertices are used in their own order.
                    faces = np.arange(count - 2)[:, None] + [0, 1, 2]
                    # The first operand carries colours and texture coordinates, which the merge leaves out.
                    extras = dict(colors=rng.integers(0, 256, (count, 3)), uvs=rng.uniform(0, 1, (count, 2))) \
                        if k == 0 else {}
                    write_obj(folder / f"{k}.obj", points, faces, **extras)
                    parts.append((points, faces))
                output = subprocess.run([PROBE, "merge", folder / "0.obj", folder / "1.obj", folder / "m.obj"],
                                        check=True, capture_output=True, text=True).stdout.split()
                points, faces, colors, uvs = read_obj(folder / "m.obj")
                np.testing.assert_allclose(points, np.concatenate([parts[0][0], parts[1][0]]), atol=1e-5)
                np.testing.assert_array_equal(faces, np.concatenate([parts[0][1], parts[1][1] + count]))
                self.assertEqual(colors.size + uvs.size, 0)
                self.assertEqual(int(output[1]), width)


unittest.main()
