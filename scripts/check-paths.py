#!/usr/bin/env python3
"""Every repository path the README, docs/ and the comments of the sources name
exists: a file, a folder, or a pattern (with * or ?) that matches something.

    scripts/check-paths.py [--list]

A path is a word that begins with one of the repository's top-level folders and a
slash (`link/session.cpp`, `tests/support/`, `api/exports*.cpp`). In the README and
docs/ every word counts; in the sources only their comments (// and /* */ in C,
C++ and C#; # in shell, Python and CMake), since their code builds paths of other
trees (an installed tree, a zip's layout). Words with a placeholder (<name>, $var,
${var}, {a,b}, …) are passed over. --list prints every path found and where.
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
C_LIKE = {".h", ".hpp", ".c", ".cpp", ".cs", ".in"}
HASH_COMMENTS = {".sh", ".py", ".cmake", ".toml"}
PATH_CHARACTERS = r"[A-Za-z0-9_.*?+\-/]"


def tracked_files():
    listing = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True, capture_output=True).stdout
    return [name for name in listing.decode().split("\0") if name]


def top_folders(files):
    return sorted({name.split("/", 1)[0] for name in files if "/" in name and not name.startswith(".")})


def comments(path, text):
    """The comment text of a source file, or None for a file whose words all count."""
    suffix = path.suffix
    if path.name == "CMakeLists.txt" or suffix in HASH_COMMENTS:
        return "\n".join(line.split("#", 1)[1] for line in text.splitlines() if "#" in line)
    if suffix in C_LIKE:
        found = re.findall(r"//[^\n]*|/\*.*?\*/", text, re.S)
        return "\n".join(found)
    return None


def candidates(text, folders):
    pattern = re.compile(r"(?<![A-Za-z0-9_./$<{-])((?:%s)/%s*)" % ("|".join(map(re.escape, folders)), PATH_CHARACTERS))
    for match in pattern.finditer(text):
        word = match.group(1)
        following = text[match.end() : match.end() + 1]
        if following in ("<", "$", "{", "…") or "..." in word:
            continue  # a placeholder or an elision follows
        word = word.rstrip(".,:;)-")
        yield word, text.count("\n", 0, match.start()) + 1


def exists(word, files, folders_of_files):
    word = word.rstrip("/")
    if any(character in word for character in "*?"):
        regex = re.compile(re.escape(word).replace(r"\*", "[^/]*").replace(r"\?", "[^/]"))
        return any(regex.fullmatch(name) for name in files) or any(regex.fullmatch(name) for name in folders_of_files)
    return word in files or word in folders_of_files or (ROOT / word).exists()


def main():
    listing = "--list" in sys.argv[1:]
    files = tracked_files()
    folders = top_folders(files)
    folders_of_files = {"/".join(name.split("/")[:depth]) for name in files for depth in range(1, name.count("/") + 1)}
    documents = ["README.md"] + [name for name in files if name.startswith("docs/")]
    missing = []
    checked = 0
    for name in files:
        path = ROOT / name
        if not path.is_file() or path.suffix in (".png", ".svg", ".xml", ".bin"):
            continue
        try:
            text = path.read_text(encoding="utf-8")
        except UnicodeDecodeError:
            continue
        if name in documents or name.endswith(".md"):
            scanned = text  # the other documents (python/README.md, …) say where things are too
        else:
            scanned = comments(path, text)
            if scanned is None:
                continue
        for word, line in candidates(scanned, folders):
            checked += 1
            if listing:
                print(f"{name}: {word}")
            if not exists(word, files, folders_of_files):
                missing.append(f"{name}{'' if scanned is not text else ':' + str(line)}: {word}")
    for entry in missing:
        print("paths: names what the repository does not have:", entry)
    if missing:
        print(f"paths: FAILED ({len(missing)} of {checked})")
        return 1
    print(f"paths: {checked} repository paths named in the README, docs/, other documents and comments, all there")
    return 0


if __name__ == "__main__":
    sys.exit(main())
