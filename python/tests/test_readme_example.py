"""The Python example of the README runs as printed, against the simulator."""

import re
import subprocess
import sys

from conftest import REPOSITORY


def readme_example():
    blocks = re.findall(r"```python\n(.*?)```", (REPOSITORY / "README.md").read_text(), re.S)
    assert blocks, "README.md has no python example"
    return blocks[0]


def test_the_readme_example_moves_an_axis(simulator, library_path):
    example = readme_example()
    assert len(example.strip().splitlines()) <= 12
    result = subprocess.run([sys.executable, "-"], input=example, cwd=REPOSITORY, capture_output=True, text=True,
                            timeout=60, env={"TRELK_LIBRARY": library_path, "PATH": "/usr/bin:/bin"})
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "X at 25.000, port 11 outputs 00000100"
    machine = simulator.state()
    assert machine.axes["X"].position == 25 * 320
    assert not machine.armed
