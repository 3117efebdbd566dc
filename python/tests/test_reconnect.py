"""Controller(..., reconnect=True): the library's exchange thread rides out a pulled
cable by itself, the drives left disarmed, the drop still raised once."""

import threading

import pytest

import trelk

COUNTS_PER_UNIT_X = 320


def test_a_cable_pull_during_a_move_is_ridden_out_disarmed(simulator, library_path, config_path):
    with trelk.Controller(config_path, library=library_path, link_timeout_ms=300, reconnect=True) as controller:
        seen = []
        changed = threading.Condition()

        def take(event):
            with changed:
                seen.append(event)
                changed.notify_all()

        controller.on("link_down", take)
        controller.on("link_up", take)
        notes = []
        controller.on("notification", lambda event: notes.append(event.text))
        controller.arm()
        controller.move("X", 200.0, speed=600, accel=100, wait=False)
        controller.wait_until(lambda: controller.position("X") > 0.5, 10.0)
        simulator.command("cable-pull 3000")
        with changed:
            assert changed.wait_for(lambda: [event.kind for event in seen] == ["link_down", "link_up"], 30.0), seen
        assert seen[0].cause == "link_timeout"
        assert controller.online and not controller.armed
        assert any(text.startswith("TRELK connected again (attempt ") for text in notes), notes
        # The program learns that its move was cut short.
        with pytest.raises(trelk.OfflineError):
            controller.raise_pending()
        # And goes on with the session the library opened again.
        # The position X stopped at comes with the new session's status.
        controller.wait_until(lambda: controller.position("X") > 0.5, 10.0)
        assert controller.position("X") < 200.0
        controller.arm()
        controller.move("X", 1.0, speed=3000, accel=500)
        assert simulator.state().axes["X"].position == 1 * COUNTS_PER_UNIT_X

