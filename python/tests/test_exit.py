"""A script that ends with its Controller still connected (no close()): the
interpreter's exit stops the machine."""

import subprocess
import sys
import textwrap

import pytest

COUNTS_PER_UNIT_X = 320

SCRIPT = textwrap.dedent("""
    import sys
    import trelk

    controller = trelk.Controller(sys.argv[1], library=sys.argv[2])
    controller.connect()
    controller.arm()
    controller.move("X", 250.0, speed=600, accel=100, wait=False)
    # Under way: the motion bit comes with the accepted move, the first count of travel a tick later.
    assert controller.wait_until(lambda: controller.status().axis("X").in_motion and controller.position("X") > 0, 2.0)
    print("moving", flush=True)
    {ending}
""")

ENDINGS = {
    "the end of the script": "",
    "an exception nobody caught": "raise SystemExit('the script gave up')",
}


# The controller's own watchdog is off: only the host can stop the axis.
@pytest.mark.simulator_options("--watchdog-ms", "0")
@pytest.mark.parametrize("ending", list(ENDINGS))
def test_the_exit_of_a_script_that_never_closed_stops_the_machine(simulator, library_path, config_path, ending):
    script = SCRIPT.format(ending=ENDINGS[ending])
    result = subprocess.run([sys.executable, "-c", script, config_path, library_path], capture_output=True, text=True,
                            timeout=60)
    assert result.stdout.startswith("moving"), result.stderr
    machine = simulator.state()
    assert not machine.armed
    assert not machine.axes["X"].moving
    assert 0 < machine.axes["X"].position < 250.0 * COUNTS_PER_UNIT_X
    assert simulator.state().axes["X"].position == machine.axes["X"].position  # it stands
    last = [entry.split("  ->")[0] for entry in simulator.commands_received()[-3:]]
    assert last == ["cancel X", "disarm", "session close"], simulator.commands_received()
