"""The secrets check of a test that runs the program as a process of its own, as the C++ tests make it after each
test (tests/support/sweep): none of the secrets that the stand-in back-ends below the test's folders saw or handed
out, as their journals list them, may be in a file below those folders but the remembered login. The stand-in's own
folder is its business, but what the program put into its storage counts. A test that sends the program's standard
error into a file below its folder has that swept too, and texts that it holds, such as a host's log, are swept
when it names them.

    finds = secretsweep.sweep([Path.cwd(), Path(os.environ["TMPDIR"])], {"the host's log": output})
"""
import json
from pathlib import Path

# Shorter texts, such as the "t" of a made-up token, would be found everywhere.
SHORTEST_SECRET = 6
# The remembered login, the one file that holds secrets by design.
CACHE_NAME = "UserAuth_1_8_0.bin"


def is_backend_folder(folder):
    return (folder / "services.json").is_file() and (folder / "journal.jsonl").is_file()


def walk(folder, backends, files):
    """Adds each stand-in back-end's folder below `folder` to `backends`, and every other regular file to `files`."""
    if is_backend_folder(folder):
        backends.append(folder)
        return
    for entry in sorted(folder.iterdir()):
        if entry.is_symlink():
            continue
        if entry.is_dir():
            walk(entry, backends, files)
        elif entry.is_file():
            files.append(entry)


def secrets_of(backend):
    secrets = set()
    with open(backend / "journal.jsonl", encoding="utf-8") as journal:
        for line in journal:
            secrets.update(secret for secret in json.loads(line).get("secrets", [])
                           if isinstance(secret, str) and len(secret) >= SHORTEST_SECRET)
    return secrets


def sweep(roots, texts=None):
    """Each (secret, place) where a secret is found: a file, or the name of one of `texts`."""
    backends, files = [], []
    for root in roots:
        walk(Path(root), backends, files)
    secrets = set().union(*(secrets_of(backend) for backend in backends))
    for backend in backends:
        if (backend / "storage").is_dir():
            walk(backend / "storage", [], files)
    finds = [(secret, place) for place, text in (texts or {}).items() for secret in sorted(secrets) if secret in text]
    for file in files:
        if file.name == CACHE_NAME:
            continue
        text = file.read_bytes()
        finds += [(secret, str(file)) for secret in sorted(secrets) if secret.encode("utf-8") in text]
    return finds
