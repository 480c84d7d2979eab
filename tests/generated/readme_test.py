"""The Python and C# examples of the README run as they stand."""
import json
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

import numpy as np
import tifffile

sys.path.insert(0, str(Path(__file__).parents[1] / "foundation" / "voxels" / "probe"))
from probe import FolderTest, noise

README = Path(__file__).resolve().parents[2] / "README.md"
LIBRARIES = Path(os.environ["TEVORAN_BUILD_DIR"]) / "lib"


def example(language):
    return re.search(rf"## From {language}\n.*?```\w+\n(.*?)```", README.read_text(), re.S).group(1)


def write_inputs(folder):
    volume = noise((6, 80, 90), np.uint16)
    tifffile.imwrite(folder / "stack.tif", volume, photometric="minisblack")
    (folder / "counts.csv").write_text("color,x,y,z\nRed,12,22,1\nGreen,40,30,3\n")
    return volume


class Readme(FolderTest):
    def test_the_python_example_runs(self):
        folder = self.new_folder()
        volume = write_inputs(folder)
        run = subprocess.run([sys.executable, "-c", example("Python")], cwd=folder, capture_output=True, text=True,
                             timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, f"(4, 32, 64, 1) uint16 {volume[:4, 20:52, 10:74].max()}\n")
        self.assert_project_and_counts(folder)

    @unittest.skipIf("libasan" in os.environ.get("LD_PRELOAD", ""), "Mono aborts under the instrumented allocator")
    def test_the_csharp_example_runs(self):
        folder = self.new_folder()
        write_inputs(folder)
        (folder / "example.cs").write_text(example("C#"))
        subprocess.run(["mcs", f"-reference:{LIBRARIES / 'Tevoran.dll'}", "-out:example.exe", "example.cs"],
                       cwd=folder, check=True, capture_output=True, timeout=120)
        environment = dict(os.environ, MONO_PATH=str(LIBRARIES), LD_LIBRARY_PATH=str(LIBRARIES))
        run = subprocess.run(["mono", "example.exe"], cwd=folder, env=environment, capture_output=True, text=True,
                             timeout=120)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout, "64 x 32 x 4, 2 bytes a voxel\n")
        self.assert_project_and_counts(folder)

    def assert_project_and_counts(self, folder):
        self.assertTrue((folder / "brain" / "brain.qzg").is_file())
        counts = json.loads((folder / "counts.json").read_text())["countingPoints"]
        self.assertEqual([(point["color"], point["x"]) for point in counts], [("Red", 12), ("Green", 40)])


if __name__ == "__main__":
    unittest.main()
