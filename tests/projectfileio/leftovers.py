"""A project's database as a session leaves it that ends without closing the project, as a crash does, and the damage
that a crash or a disk may add to it."""
import contextlib
import subprocess
import sys
from pathlib import Path

# The last change is large, so that a cut through the end of the log falls inside it.
LAST_CHANGE = "x" * 5000
_SESSION = ("import os, sys, pytevoran as tv\n"
            "project = tv.OpenProject(tv.path(sys.argv[1]))\n"
            "for citation in sys.argv[2:]: project.SetCitation(citation)\n"
            "os._exit(0)")


def leave_working_copy(file, *citations, environment=None):
    """The working copy of the project file's database, once a session has set each citation in turn. Its last
    change is the last record of its log."""
    subprocess.run([sys.executable, "-c", _SESSION, str(file), *citations], env=environment, check=True)
    return Path(file).with_name(Path(file).stem + "_meta")

_HOLDER = ("import sys, pytevoran as tv\n"
           "project = tv.OpenProject(tv.path(sys.argv[1]))\n"
           "print(flush=True)\n"
           "sys.stdin.read()")


@contextlib.contextmanager
def held_open(file):
    """The project open in another process, until the end of the block."""
    with subprocess.Popen([sys.executable, "-c", _HOLDER, str(file)], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE) as holder:
        holder.stdout.readline()
        yield
        holder.stdin.close()


def cut_log(database):
    """As a crash in the middle of writing the last change leaves it."""
    (log,) = database.glob("*.log")
    log.write_bytes(log.read_bytes()[:-1000])


def damage_manifest(database):
    """One bit of its last record flipped."""
    (manifest,) = database.glob("MANIFEST-*")
    manifest.write_bytes(manifest.read_bytes()[:-1] + bytes([manifest.read_bytes()[-1] ^ 0x10]))
