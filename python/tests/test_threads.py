"""One Controller used by several threads at once: the background exchange keeps
its period, and every failure carries the words of its own call."""

import threading
import time

import pytest

import trelk

RUN_SECONDS = 5.0
SHARE_OF_REQUESTS = 0.9


def run_threads(workers, seconds):
    """Runs each worker(stop) in a thread of its own for that long; returns what they raised."""
    stop = threading.Event()
    raised = []

    def guarded(worker):
        try:
            worker(stop)
        except BaseException as error:  # reported by the test, not lost in the thread
            raised.append(error)

    threads = [threading.Thread(target=guarded, args=(worker,)) for worker in workers]
    for thread in threads:
        thread.start()
    time.sleep(seconds)
    stop.set()
    for thread in threads:
        thread.join(30.0)
    assert not any(thread.is_alive() for thread in threads), "a worker thread did not end"
    return raised


def test_six_threads_leave_the_exchange_its_period(controller):
    controller.arm()

    def mover(axis):
        def work(stop):
            target = 0.0
            while not stop.is_set():
                target = 20.0 - target  # back and forth: every move has somewhere to go
                controller.move(axis, target, speed=3000, accel=500, wait=False)
        return work

    def reader(stop):
        while not stop.is_set():
            assert controller.status().serial == "a1b2c3"

    def switcher(port):
        def work(stop):
            state = False
            while not stop.is_set():
                state = not state
                controller.set_output(port, 1, state, wait=False)
        return work

    before = controller.link_statistics()
    began = time.monotonic()
    raised = run_threads([mover("X"), mover("Y"), reader, reader, switcher(11), switcher(12)], RUN_SECONDS)
    elapsed = time.monotonic() - began
    after = controller.link_statistics()
    assert not raised, raised
    expected = elapsed / (controller.cycle_ms / 1000.0)
    sent = after.status_requests_sent - before.status_requests_sent
    assert sent >= SHARE_OF_REQUESTS * expected, f"{sent} status requests in {elapsed:.1f} s, {expected:.0f} due"
    # The controller kept its drives on: its watchdog never saw the link idle.
    controller.raise_pending()
    assert controller.armed


def test_refusals_on_both_paths_at_once_carry_their_own_words(controller):
    """Threads refused at the same time, by the library and by the controller, on the
    command path and on the exchange path (which posts no words for a refusal)."""
    mismatched = []

    def refuse(call, expected):
        def work(stop):
            while not stop.is_set():
                with pytest.raises(trelk.TrelkError) as raised:
                    call()
                if raised.value.notification != expected:
                    mismatched.append((expected, raised.value.notification))
        return work

    raised = run_threads([
        refuse(lambda: controller.set_dac(10.5), "ERROR: Set DAC Output Failed. Output Voltage must be between 10V and -10V"),
        refuse(lambda: controller.set_dac(-1.0), "ERROR: Set DAC Output Failed. Voltage must be 0.00V - 10.00V"),
        refuse(lambda: controller.move("Y", 1.0), "ERROR: Execute Motion Failed. TRELK is currently Disarmed"),
        refuse(lambda: controller.set_output(11, 8, True), None),
    ], 1.0)
    assert not raised, raised
    assert not mismatched, mismatched[:5]
