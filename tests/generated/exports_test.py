"""The names that scripts and hosts call are those of the checked-in lists.

A change to an interface file or to a wrapped header that adds, renames or drops a name fails here. When the change is
meant, write the lists anew with `exports_test.py --update` and commit them with it.
"""
import os
import subprocess
import sys
import unittest
from pathlib import Path

BUILD = Path(os.environ["TEVORAN_BUILD_DIR"])
SOURCES = Path(__file__).resolve().parents[2] / "sources" / "generated"


def python_names():
    import _pytevoran
    return sorted(name for name in vars(_pytevoran) if not name.startswith("__"))


def csharp_names():
    symbols = subprocess.run(["nm", "--dynamic", "--defined-only", BUILD / "lib" / "libTevoran.so"],
                             capture_output=True, text=True, check=True).stdout
    names = (line.split()[-1] for line in symbols.splitlines())
    return sorted(name for name in names if name.startswith(("CSharp_", "SWIGRegister")))


LISTS = {SOURCES / "python" / "exports.txt": python_names, SOURCES / "csharp" / "exports.txt": csharp_names}


class Exports(unittest.TestCase):
    def test_each_language_exports_the_listed_names(self):
        for listing, names in LISTS.items():
            with self.subTest(listing.parent.name):
                expected = listing.read_text().splitlines()
                actual = names()
                added, dropped = sorted(set(actual) - set(expected)), sorted(set(expected) - set(actual))
                self.assertEqual((added, dropped), ([], []), f"{listing} differs; if that is meant, run "
                                 f"{Path(__file__).name} --update")


if __name__ == "__main__":
    if sys.argv[1:] == ["--update"]:
        for listing, names in LISTS.items():
            listing.write_text("".join(f"{name}\n" for name in names()))
    else:
        unittest.main()
