"""The bonds within the hundred commonest residues, in the form that HetDictionary reads."""
import shlex
import struct
from collections import defaultdict

from assetkit import write

SOURCE = "/usr/share/pymol/data/chem_comp_bond-top100.cif"


def padded(name, width):
    return name.ljust(width).encode()


residues = defaultdict(lambda: defaultdict(list))
with open(SOURCE) as table:
    for row in table:
        if row.strip() and not row.startswith(("#", "_", "data_", "loop_")):
            residue, atom, partner = (field.strip('"') for field in shlex.split(row, posix=False)[:3])
            residues[padded(residue, 3)][padded(atom, 4)].append(padded(partner, 4))

header = body = b""
for residue, atoms in sorted(residues.items()):
    header += struct.pack("<3sxII", residue, len(body), len(atoms))
    body += b"".join(atom + bytes([len(partners)]) + b"".join(partners) for atom, partners in atoms.items())

write("het_dictionary_header", header)
write("het_dictionary", body)
