"""SIGTERM (a service manager's stop, `kill PID`) to a script whose machine moves:
the machine is stopped as at exit, then the process ends as SIGTERM would; a
handler of the script's own is left in charge."""

import signal
import subprocess
import sys
import textwrap

import pytest

COUNTS_PER_UNIT_X = 320

SCRIPT = textwrap.dedent("""
    import signal
    import sys
    import time
    import trelk

    {own_handler}
    controller = trelk.Controller(sys.argv[1], library=sys.argv[2])
    controller.connect()
    controller.arm()
    controller.move("X", 250.0, speed=600, accel=100, wait=False)
    assert controller.wait_until(lambda: controller.status().axis("X").in_motion, 2.0)
    print("moving", flush=True)
    time.sleep(60)
    print("slept through", flush=True)
""")

OWN_HANDLER = textwrap.dedent("""
    def own(signum, frame):
        print("own handler", flush=True)
        raise SystemExit(7)
    signal.signal(signal.SIGTERM, own)
""")

CASES = {
    # (the script's own handler, the exit status the parent sees)
    "the default handler": ("", -signal.SIGTERM),
    "a handler of the script's own": (OWN_HANDLER, 7),
}


def run_until_moving_then_terminate(config_path, library_path, own_handler):
    script = SCRIPT.format(own_handler=own_handler)
    child = subprocess.Popen([sys.executable, "-c", script, config_path, library_path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        first = child.stdout.readline()
        assert first == "moving\n", first + child.stderr.read()
        child.send_signal(signal.SIGTERM)
        rest, errors = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    return child.returncode, first + rest, errors


# The controller's own watchdog is off: only the host can stop the axis.
@pytest.mark.simulator_options("--watchdog-ms", "0")
@pytest.mark.parametrize("case", list(CASES))
def test_sigterm_stops_the_machine_before_the_process_ends(simulator, library_path, config_path, case):
    own_handler, status = CASES[case]
    returncode, output, errors = run_until_moving_then_terminate(config_path, library_path, own_handler)
    assert returncode == status, output + errors
    assert "slept through" not in output
    assert ("own handler" in output) == bool(own_handler), output
    machine = simulator.state()
    assert not machine.armed
    assert not machine.axes["X"].moving
    assert 0 < machine.axes["X"].position < 250.0 * COUNTS_PER_UNIT_X
    last = [entry.split("  ->")[0] for entry in simulator.commands_received()[-3:]]
    assert last == ["cancel X", "disarm", "session close"], simulator.commands_received()
