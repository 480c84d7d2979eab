"""The Python example of the README runs as it stands."""
import json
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


class Readme(FolderTest):
    def test_the_python_example_runs(self):
        example = re.search(r"## From Python\n.*?```python\n(.*?)```", README.read_text(), re.S).group(1)
        folder = self.new_folder()
        volume = noise((6, 80, 90), np.uint16)
        tifffile.imwrite(folder / "stack.tif", volume, photometric="minisblack")
        (folder / "counts.csv").write_text("color,x,y,z\nRed,12,22,1\nGreen,40,30,3\n")

        run = subprocess.run([sys.executable, "-c", example], cwd=folder, capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, f"(4, 32, 64, 1) uint16 {volume[:4, 20:52, 10:74].max()}\n")
        self.assertTrue((folder / "brain" / "brain.qzg").is_file())
        counts = json.loads((folder / "counts.json").read_text())["countingPoints"]
        self.assertEqual([(point["color"], point["x"]) for point in counts], [("Red", 12), ("Green", 40)])


if __name__ == "__main__":
    unittest.main()
