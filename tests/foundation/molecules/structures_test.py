"""Structures of the Protein Data Bank, read by the PDB and mmCIF readers and held against gemmi's reading."""
import collections
import gzip
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import gemmi

PROBE = Path(os.environ["TEVORAN_BUILD_DIR"]) / "bin" / "molecule-probe"
STRUCTURES = Path("/usr/share/doc/python-biopython-doc/Tests/PDB")


def read(name):
    """Our atoms as (element, x, y, z), residues as {(chain, name, number): [bonds]}, and the explicit bonds."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / name
        path.write_bytes(gzip.decompress((STRUCTURES / (name + ".gz")).read_bytes()))
        lines = subprocess.run([PROBE, path], check=True, capture_output=True, text=True).stdout.splitlines()
    atoms, residues, bonds = [], {}, 0
    for line in lines:
        kind, *fields = line.split(" ")
        if kind == "atom":
            atoms.append((fields[4].upper(), *(round(float(value), 3) for value in fields[5:8])))
        elif kind == "residue":
            residues.setdefault((fields[0], fields[1], int(fields[2])), []).extend(fields[3:])
        elif kind == "bond":
            bonds += 1
    return atoms, residues, bonds


def gemmi_atoms(name):
    structure = gemmi.read_structure(str(STRUCTURES / (name + ".gz")))
    return [(atom.element.name.upper(), *(round(value, 3) for value in atom.pos.tolist()))
            for chain in structure[0] for residue in chain for atom in residue]


class Structures(unittest.TestCase):
    def test_both_formats_give_gemmis_atoms(self):
        for name in "2XHE.pdb", "2XHE.cif", "1A8O.cif":
            with self.subTest(name):
                atoms, _, _ = read(name)
                expected = gemmi_atoms(name)
                self.assertEqual(collections.Counter(atoms), collections.Counter(expected))
                if name.startswith("2XHE"):
                    self.assertEqual(len(atoms), 6315)

    def test_explicit_bonds_of_a_cif(self):
        atoms, _, bonds = read("1A8O.cif")
        self.assertEqual(len(atoms), 644)
        self.assertEqual(bonds, 7)

    def test_each_residue_has_its_bonds_once(self):
        _, residues, _ = read("7DDO.pdb")
        self.assertTrue(residues[("A", "NAG", 904)])
        aspartate = residues[("A", "ASP", 615)]
        self.assertTrue(aspartate)
        pairs = [frozenset(bond.split("-")) for bond in aspartate]
        self.assertEqual(len(pairs), len(set(pairs)))
        for key, bonds in residues.items():
            self.assertEqual(len(bonds), len({frozenset(bond.split("-")) for bond in bonds}), key)


unittest.main()
