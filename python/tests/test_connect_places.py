"""Where a Controller looks for its controller (controllers=) and what it does with
one that another program of this host holds (take_over=)."""

import os
import subprocess
import time

import pytest

import trelk


def test_a_controller_by_its_address(simulator, library_path, config_path):
    with trelk.Controller(config_path, library=library_path, controllers="127.0.0.1") as controller:
        assert controller.online and controller.serial == "a1b2c3"
        assert any("IP: 127.0.0.1 Adapter: 127.0.0.1" in text for text in controller.notifications)


@pytest.mark.parametrize("controllers, named", [
    ("127.0.0", "Controller address '127.0.0' is not an IPv4 address"),
    ("127.0.0.1,,127.0.0.2", "an empty entry"),
])
def test_a_wrong_entry_is_refused_naming_it(simulator, library_path, config_path, controllers, named):
    controller = trelk.Controller(config_path, library=library_path, controllers=controllers)
    with pytest.raises(trelk.InvalidArgumentError) as refused:
        controller.connect()
    assert named in str(refused.value)
    assert not simulator.commands_received(), "nothing may be sent"


def test_a_controller_another_program_holds_is_refused_unless_taken_over(simulator, library_path, config_path,
                                                                         tmp_path):
    output = tmp_path / "holder.out"
    with open(output, "w") as out:
        holder = subprocess.Popen([os.environ["TRELKCTL"], "--config", config_path, "watch", "60", "--interval", "100"],
                                  stdout=out, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + 10
        while "connected to controller" not in output.read_text() and time.monotonic() < deadline:
            assert holder.poll() is None, output.read_text()
            time.sleep(0.01)
        assert "connected to controller" in output.read_text()
        with pytest.raises(trelk.OfflineError) as refused:
            with trelk.Controller(config_path, library=library_path):
                pass
        assert f"is held by another program of this host: trelkctl (pid {holder.pid})" in str(refused.value)
        # The refused search opened no session: the holder goes on.
        assert holder.poll() is None
        with trelk.Controller(config_path, library=library_path, take_over=True) as controller:
            assert controller.online
            assert any("taken over from another program of this host" in text for text in controller.notifications)
            # The holder's session ended with the new one.
            assert holder.wait(timeout=10) == 6, output.read_text()
    finally:
        if holder.poll() is None:
            holder.kill()
        holder.wait()
