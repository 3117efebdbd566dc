"""Every command line of the README's shell blocks, run as written from the root of
a scratch copy of the repository (its folders linked, build/default the build under
test, bare trelkctl the build's), each against a simulator of its own unless it
starts one itself. A line left out is listed below with where it is run instead;
the list names only lines the README has."""

import os
import re
import shutil
import signal
import subprocess
from pathlib import Path

import pytest

from conftest import REPOSITORY, Simulator

COMMAND_TIMEOUT = 120  # [s] the longest line, the demo session, takes a few seconds

NOT_RUN_HERE = {
    "scripts/run-demo.sh": "installs Debian packages and builds; its session is the trelkctl line after it",
    "scripts/test.sh": "the whole test command, of which this test is a part",
    "scripts/test.sh --quick": "the same, without the slow tests",
    "python3 -m venv --system-site-packages .venv": "python/tests/test_readme_install.py runs the install block",
    ".venv/bin/python -m pip install --no-build-isolation --no-index ./python": "test_readme_install.py",
    "export TRELK_LIBRARY=$PWD/build/default/libTRELKMotionControlAPI.so.1": "test_readme_install.py",
    ".venv/bin/python -c 'import trelk; print(\"trelk\", trelk.__version__, \"library\", trelk.Api().version())'":
        "test_readme_install.py",
    "mkdir -p ~/.local/lib/wireshark/plugins && cp tools/wireshark/trelk.lua ~/.local/lib/wireshark/plugins/":
        "installs into the user's home",
    "tshark -X lua_script:tools/wireshark/trelk.lua -r capture.pcapng -Y 'trelk.kind == \"refusal\"'":
        "reads the user's own capture; the dissector reads session.pcapng of the block after it here",
    "cmake --preset default && cmake --build --preset default": "the build under test is this build",
    "cmake --install build/default --prefix /opt/trelk":
        "writes /opt; tests/readme/readme_example_test.sh installs into a scratch prefix and builds against it",
    "cmake -S app -B app/build -DCMAKE_PREFIX_PATH=/opt/trelk": "tests/install (the CMake consumer)",
    "export PKG_CONFIG_PATH=/opt/trelk/lib/x86_64-linux-gnu/pkgconfig": "readme_example_test.sh",
    "cc -std=c11 app.c $(pkg-config --cflags --libs TRELKMotionControlAPI) -o app": "readme_example_test.sh",
    "export LD_LIBRARY_PATH=/opt/trelk/lib/x86_64-linux-gnu": "readme_example_test.sh",
    "cp /opt/trelk/share/TRELKMotionControlAPI/trelkConfig.xml .": "readme_example_test.sh",
    "./app": "readme_example_test.sh",
    "trelkctl --controller 10.3.0.7 arm move X 25 --speed 600 disarm":
        "a controller behind a router: tests/link/routed_connect_test.cpp builds one and runs trelkctl --controller",
    "trelkctl --controller 10.3.255.255 --serial a1b2c3 status": "tests/link/routed_connect_test.cpp",
    "dotnet nuget add source /path/to/folder --name trelk":
        "a user's own project and folder: tests/dotnet's consumer test restores a fresh project from the nupkg's folder",
    "dotnet add package Trelk.MotionControl": "tests/dotnet's consumer test (a fresh project referencing the package)",
}


def code_of(line, quote=None):
    """The line without its comment, and the quote still open at its end (None, "'" or '"')."""
    code = []
    for index, character in enumerate(line):
        if quote is None and character == "#" and (index == 0 or line[index - 1].isspace()):
            break
        if character in "'\"" and quote in (None, character):
            quote = None if quote == character else character
        code.append(character)
    return "".join(code).rstrip(), quote


def logical_lines(block):
    """The block's command lines: continuations joined, a quoted text over several lines kept whole."""
    lines, current, quote = [], [], None
    for raw in block.splitlines():
        code, quote = code_of(raw, quote)
        current.append(code if quote is None else raw)
        if code.endswith("\\") or quote:
            continue
        if "".join(current).strip():
            lines.append("\n".join(current))
        current = []
    assert not current, f"an unclosed line in the README: {current!r}"
    return lines


def command_lines():
    """(block number, the block's lines before this one, the line) for every shell line of the README."""
    blocks = re.findall(r"^```sh\n(.*?)^```", (REPOSITORY / "README.md").read_text(), re.S | re.M)
    assert blocks, "README.md has no shell block"
    return [(number, lines[:index], line) for number, block in enumerate(blocks)
            for lines in [logical_lines(block)] for index, line in enumerate(lines)]


def without_comment(line):
    return line.strip()


def left_out(line):
    text = without_comment(line)
    return next((reason for start, reason in NOT_RUN_HERE.items() if text == start or
                 (text.startswith(start) and start.endswith(".sh"))), None)


LINES = command_lines()


def test_every_line_left_out_is_in_the_readme():
    texts = [without_comment(line) for _, _, line in LINES]
    missing = [start for start in NOT_RUN_HERE if not any(text == start or text.startswith(start) for text in texts)]
    assert missing == []


@pytest.fixture(scope="module")
def scratch_root(tmp_path_factory):
    """The repository's folders linked into a scratch folder, build/default the build under test."""
    root = tmp_path_factory.mktemp("repository")
    for entry in REPOSITORY.iterdir():
        if entry.name not in ("build", ".git"):
            (root / entry.name).symlink_to(entry)
    (root / "build").mkdir()
    (root / "build" / "default").symlink_to(Path(os.environ["TRELK_LIBRARY"]).resolve().parent)
    return root


def environment(root):
    build = root / "build" / "default"
    return {"PATH": f"{build / 'tools'}:/usr/bin:/bin", "HOME": str(root), "LANG": "C.UTF-8"}


def starts_a_simulator(line):
    return without_comment(line).startswith("build/default/sim/trelk-sim")


def brings_its_own_simulator(line):
    return "trelk-sim" in line


def run_simulator_line(root, line):
    """A line that starts trelk-sim: it serves until interrupted, then exits 0."""
    process = subprocess.Popen(["bash", "-c", "exec " + without_comment(line)], cwd=root, env=environment(root),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        first = process.stdout.readline()
        assert "serving" in first, first + process.stdout.read()
    finally:
        process.send_signal(signal.SIGINT)
        rest, _ = process.communicate(timeout=COMMAND_TIMEOUT)
    assert process.returncode == 0, first + rest


@pytest.mark.parametrize("number, before, line", LINES, ids=[f"{n}:{without_comment(l)[:60]}" for n, _, l in LINES])
def test_the_readme_command_line_runs_as_written(scratch_root, library_path, number, before, line):
    reason = left_out(line)
    if reason:
        pytest.skip(f"run elsewhere: {reason}")
    if "tshark" in line and shutil.which("tshark") is None:
        pytest.skip("tshark is not installed")
    if starts_a_simulator(line):
        run_simulator_line(scratch_root, line)
        return
    # What the block's earlier lines set up (a cd, an export) holds for this one.
    script = "\n".join([earlier for earlier in before if re.match(r"\s*(cd|export) ", earlier)] + [line])
    simulator = None if brings_its_own_simulator(line) or "check-config" in line or " help " in line else \
        Simulator(os.environ["TRELK_SIM"])
    try:
        result = subprocess.run(["bash", "-e", "-c", script], cwd=scratch_root, env=environment(scratch_root),
                                capture_output=True, text=True, timeout=COMMAND_TIMEOUT, stdin=subprocess.DEVNULL)
    finally:
        if simulator:
            simulator.stop()
    assert result.returncode == 0, f"{line}\nexit {result.returncode}\n{result.stdout}\n{result.stderr}"
