"""now(): the host's wall clock as a UTC instant, whatever the process's time zone."""

import json
import os
import subprocess
import sys
from datetime import UTC, datetime, timedelta

import pytest

from tempyx import now

SLACK = timedelta(seconds=1)
JD_UNIX_EPOCH = 2440587.5

CHILD = """
import json, time
from datetime import datetime, timezone
import tempyx
before = datetime.now(timezone.utc)
t = tempyx.now()
after = datetime.now(timezone.utc)
print(json.dumps({
    "utc_offset": time.localtime().tm_gmtoff,
    "before": before.isoformat(),
    "after": after.isoformat(),
    "fields": [t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond],
}))
"""


def as_utc_datetime(year, month, day, hour, minute, second, nanosecond):
    return datetime(year, month, day, hour, minute, second, nanosecond // 1000, tzinfo=UTC)


def test_now_has_microsecond_resolution():
    for _ in range(20):
        assert now().nanosecond % 1000 == 0


def test_now_agrees_with_the_utc_clock():
    before = datetime.now(UTC)
    t = now()
    after = datetime.now(UTC)
    fields = (t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond)
    assert before - SLACK <= as_utc_datetime(*fields) <= after + SLACK
    jd_before = JD_UNIX_EPOCH + before.timestamp() / 86400
    jd_after = JD_UNIX_EPOCH + after.timestamp() / 86400
    assert jd_before - 1 / 86400 <= t.jd_utc <= jd_after + 1 / 86400


@pytest.mark.parametrize(
    ("zone", "offsets"),
    [
        ("America/New_York", {-5 * 3600, -4 * 3600}),
        ("Asia/Kolkata", {5 * 3600 + 1800}),
        ("Pacific/Kiritimati", {14 * 3600}),
    ],
)
def test_now_ignores_the_local_time_zone(zone, offsets):
    if not os.path.exists(os.path.join("/usr/share/zoneinfo", zone)):
        pytest.skip(f"time zone {zone} is not installed")
    env = {**os.environ, "TZ": zone}
    run = subprocess.run(
        [sys.executable, "-c", CHILD], env=env, capture_output=True, text=True, check=True
    )
    report = json.loads(run.stdout)
    assert report["utc_offset"] in offsets
    before = datetime.fromisoformat(report["before"])
    after = datetime.fromisoformat(report["after"])
    assert before - SLACK <= as_utc_datetime(*report["fields"]) <= after + SLACK
