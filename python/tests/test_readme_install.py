"""The README's Python install block, run as it stands in a fresh shell at the
root of a scratch copy of the repository: it installs offline and the package
it installs is the one imported."""

import re
import shutil
import subprocess

from conftest import REPOSITORY

MARKER = "<!-- python-install:"
LIBRARY_IN_README = "build/default/libTRELKMotionControlAPI.so.1"


def readme_install_block():
    text = (REPOSITORY / "README.md").read_text()
    assert MARKER in text, f"README.md has no block marked {MARKER}"
    block = re.match(r"[^\n]*\n```sh\n(.*?)```", text[text.index(MARKER):], re.S)
    assert block, "the marked block is not a ```sh block right below the marker"
    return block.group(1)


def scratch_repository(root, library_path):
    shutil.copytree(REPOSITORY / "python", root / "python",
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    library = root / LIBRARY_IN_README
    library.parent.mkdir(parents=True)
    library.symlink_to(library_path)


def test_the_readme_install_block_installs_the_package_offline(library_path, tmp_path):
    block = readme_install_block()
    assert LIBRARY_IN_README in block
    root = tmp_path / "repository"
    scratch_repository(root, library_path)
    home = tmp_path / "home"
    home.mkdir()
    # A login shell's environment: Debian's interpreter first, nothing of this test's own.
    shell = {"PATH": "/usr/bin:/bin", "HOME": str(home), "LANG": "C.UTF-8"}
    result = subprocess.run(["bash", "-e", "-c", block], cwd=root, env=shell, capture_output=True, text=True,
                            timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    assert re.search(r"^trelk \S+ library \d+\.\d+$", result.stdout, re.M), result.stdout
    check = ("import importlib.metadata, trelk; print(trelk.__file__); "
             "print(importlib.metadata.metadata('trelk').get_payload().splitlines()[0])")
    installed = subprocess.run([str(root / ".venv" / "bin" / "python"), "-c", check], cwd="/", env=shell,
                               capture_output=True, text=True, timeout=60)
    assert installed.returncode == 0, installed.stderr
    where, description = installed.stdout.splitlines()
    assert where.startswith(str(root / ".venv")), where
    # pyproject names python/README.md as the description: it travels with the package.
    assert description == (REPOSITORY / "python" / "README.md").read_text().splitlines()[0]
