"""Fixtures: a trelk-sim process per test, and the paths the tests need.

The library broadcasts its discovery on every IPv4 network it can see, so
these tests refuse to run where any interface but loopback exists: run them
through tests/support/run_in_private_network.sh (scripts/test-python.sh does).

Environment: TRELK_LIBRARY (the library under test), TRELK_SIM (the simulator
program), TRELKCTL (the client, for the trace tests); TRELK_CONFIG defaults
to the repository's sample configuration.
"""

import os
import queue
import re
import socket
import subprocess
import threading
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
VERBOSE_LINE = re.compile(r"^\d\d:\d\d:\d\d  ")
ANSWER_TIMEOUT = 5.0


def pytest_configure(config):
    # Asked of the kernel for this process's network namespace (sysfs may show another one).
    interfaces = sorted(name for _, name in socket.if_nameindex() if name != "lo")
    if interfaces:
        pytest.exit("refusing to run: network interfaces other than loopback are present "
                    f"({', '.join(interfaces)}); run inside tests/support/run_in_private_network.sh", returncode=2)


def required_path(variable):
    value = os.environ.get(variable)
    if not value or not Path(value).exists():
        pytest.fail(f"{variable} must name an existing file (it is {value!r})")
    return value


@pytest.fixture(scope="session")
def library_path():
    return required_path("TRELK_LIBRARY")


@pytest.fixture(scope="session")
def config_path():
    return os.environ.get("TRELK_CONFIG", str(REPOSITORY / "sample" / "trelkConfig.xml"))


@dataclass
class AxisState:
    position: int  # [counts]
    moving: bool
    home_found: bool
    sequence_id: int


@dataclass
class MachineState:
    armed: bool
    outputs: int
    inputs_low: int
    inputs_high: int
    axes: dict  # "X".."E" -> AxisState


class Simulator:
    """A trelk-sim process with its console: commands in, answers and the
    verbose log of every command received out."""

    def __init__(self, program, options=()):
        self.process = subprocess.Popen([program, "--verbose", *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.answers = queue.Queue()
        self.log = []
        self._log_lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        banner = self.answer()
        if "serving" not in banner:
            raise RuntimeError(f"trelk-sim did not start: {banner!r}")

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            if VERBOSE_LINE.match(line):
                with self._log_lock:
                    self.log.append(line)
            else:
                self.answers.put(line)

    def answer(self):
        return self.answers.get(timeout=ANSWER_TIMEOUT)

    def command(self, text):
        """Sends one console command; returns its first answer line."""
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        return self.answer()

    def state(self):
        """What the controller's status replies report now."""
        first = self.command("status")
        second = self.answer()
        self.answer()  # the table's heading
        axes = {}
        for _ in range(8):
            name, position, moving, home, sequence = self.answer().split()[:5]
            axes[name] = AxisState(int(position), moving == "yes", home == "found", int(sequence))
        words = dict(re.findall(r"(outputs|inputs): (0x[0-9A-F]+)", second))
        inputs = re.search(r"inputs: (0x[0-9A-F]+) (0x[0-9A-F]+)", second)
        return MachineState(armed=first.startswith("armed: yes"), outputs=int(words["outputs"], 16),
                            inputs_low=int(inputs.group(1), 16), inputs_high=int(inputs.group(2), 16), axes=axes)

    def commands_received(self):
        """The verbose log without the status exchange: one entry per command."""
        with self._log_lock:
            return [line.split("  ", 2)[2] for line in self.log if "status request" not in line]

    def wait_for_log(self, predicate, timeout=ANSWER_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(predicate(entry) for entry in self.commands_received()):
                return True
            time.sleep(0.01)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            try:
                self.process.wait(timeout=ANSWER_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._reader.join(timeout=ANSWER_TIMEOUT)


@pytest.fixture
def simulator(request):
    """trelk-sim, started with the options of a test's simulator_options mark."""
    mark = request.node.get_closest_marker("simulator_options")
    sim = Simulator(required_path("TRELK_SIM"), mark.args if mark else ())
    yield sim
    sim.stop()


@pytest.fixture
def controller(simulator, library_path, config_path):
    """A connected trelk.Controller; closed (motion stopped, disarmed) at the end."""
    import trelk

    with trelk.Controller(config_path, library=library_path) as connected:
        yield connected
