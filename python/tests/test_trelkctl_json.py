"""trelkctl status --json and watch --json: one JSON object per status, on lines of their own."""

import json
import re

from test_trace_plot import run_trelkctl

AXIS_FIELDS = ["axis", "position", "in_motion", "moving", "sequence_id", "home_found", "follow_error"]
FIELDS = ["serial", "armed", "follow_error_bits", "axes", "inputs", "outputs", "encoders"]


def objects(output):
    return [json.loads(line) for line in output.splitlines() if line.startswith("{")]


def test_status_json_carries_every_field(simulator, config_path):
    simulator.command("input 3 on")
    result = run_trelkctl(config_path, "arm", "move", "Y", "2.5", "--speed", "3000", "--accel", "500",
                          "out", "12", "1", "on", "status", "--json", "disarm")
    assert result.returncode == 0, result.stdout + result.stderr
    [status] = objects(result.stdout)
    assert list(status) == FIELDS
    assert status["serial"] == "a1b2c3" and status["armed"] is True and status["follow_error_bits"] == 0
    assert [axis["axis"] for axis in status["axes"]] == list("XYZABCDE")
    assert all(list(axis) == AXIS_FIELDS for axis in status["axes"])
    y = status["axes"][1]
    assert y["position"] == 2.5 and y["in_motion"] is False and y["home_found"] is False
    assert isinstance(y["sequence_id"], int) and y["sequence_id"] > 0
    assert status["inputs"] == {"11": 8, "12": 0, "13": 0, "14": 0}
    assert status["outputs"] == {"11": 0, "12": 2, "13": 0, "14": 0}
    # The simulator counts Y's position on its feedback encoder, channel 1.
    assert status["encoders"] == [0, 800] + [0] * 14


def test_watch_json_prints_one_object_per_interval(simulator, config_path):
    result = run_trelkctl(config_path, "watch", "0.5", "--interval", "100", "--json")
    assert result.returncode == 0, result.stdout + result.stderr
    lines = objects(result.stdout)
    assert len(lines) >= 5
    assert all(list(line) == ["time_s"] + FIELDS for line in lines)
    times = [line["time_s"] for line in lines]
    assert times == sorted(times) and times[0] < 0.1
    # To the millisecond, never in exponent notation (the first one was 1.1126e-05).
    assert all(re.fullmatch(r"\d+\.\d{1,3}", text) for text in re.findall(r'"time_s":([^,]*),', result.stdout))
    assert all(line["armed"] is False for line in lines)
