"""Render the JSON files of `make bench` as the markdown tables of
docs/performance.md and docs/scaling.md.

Every figure is a median over the repeats with its spread (smallest and
largest run).  A speed-up is the median of the ratios taken round by round
(each round runs every work once, one after the other), so that a change of
load between rounds cancels out of it.

Each section of compare.json is a function of the whole JSON that returns
its lines, named with its title in SECTIONS; a new benchmark module of
compare_erfa.py gets its table by one more such function there.

Usage: report.py [--compare JSON] [--scaling JSON] [--parallel JSON] [--out MD]
"""

import argparse
import datetime
import json
import statistics
from pathlib import Path


def fmt_time(seconds):
    if seconds >= 1:
        return f"{seconds:.3f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.2f} µs"
    return f"{seconds * 1e9:.0f} ns"


def spread(values, fmt=fmt_time):
    """'median (min – max)' of a list."""
    v = sorted(values)
    return f"{fmt(statistics.median(v))} ({fmt(v[0])} – {fmt(v[-1])})"


def ratio_fmt(x):
    return f"{x:.1f}×" if x >= 10 else f"{x:.2f}×"


def per(values, n):
    return [v / n for v in values]


def work_seconds(compare, work):
    return [r["seconds"][0] for r in compare["children"].get(work, [])]


def header(compare):
    m = compare["machine"]
    started = datetime.datetime.fromtimestamp(compare["started"], datetime.UTC)
    versions = ", ".join(f"{k} {v}" for k, v in m["versions"].items())
    dirty = " (with uncommitted changes)" if m.get("dirty") else ""
    load0, load1 = m["load_average_start"][0], m["load_average_end"][0]
    lines = [
        (
            f"Run of {started:%Y-%m-%d %H:%M} UTC on commit {m['commit']}{dirty}: "
            f"{compare['repeats']} interleaved rounds, {compare['seconds_total'] / 60:.1f} minutes."
        ),
        "",
        f"- Machine: {m['cpu']}, {m['cpu_count']} CPUs, Linux {m['kernel']}.",
        f"- Versions: {versions}.",
        f"- Load average (1 min) at the start and the end: {load0:.2f}, {load1:.2f}.",
    ]
    if max(load0, load1) > 0.5 * m["cpu_count"]:
        lines.append(
            "- **The machine was busy during this run: the figures are indicative, not final.**"
        )
    return lines


# Per peer library: (work key, title, tempyx work and its code, the peer's works).
PEERS = {
    "pyerfa": [
        (
            "a",
            "GAST for 10⁶ UTC instants",
            ("a-tempyx", "`linspace(a, b, 10**6).gast()`"),
            [("a-erfa", "`utctai`, `taitt`, `utcut1`, `gmst82` + `eqeq94`")],
        ),
        (
            "b",
            "ITRF → J2000 for 10⁵ instants",
            ("b-tempyx", "`arr.itrf_to_j2000()`"),
            [
                ("b-erfa", "`pmat76`, `nut80`, `obl80`, `numat`, `gst94`, `pom00`, products"),
                ("b-erfa-lean", "lean chain: `gmst82` + Δψ cos ε̄ instead of `gst94`"),
            ],
        ),
    ],
    "astropy": [
        (
            "a",
            "GAST for UTC instants",
            ("a-tempyx", "`linspace(a, b, 10**6).gast()`"),
            [
                (
                    "a-astropy",
                    (
                        "`Time(jd, format='jd', scale='utc').sidereal_time('apparent', "
                        "'greenwich', model='IAU1994')`"
                    ),
                )
            ],
        ),
    ],
    "skyfield": [
        (
            "a",
            "GAST for UTC instants",
            ("a-tempyx", "`linspace(a, b, 10**6).gast()`"),
            [("a-skyfield", "`ts.utc(2020, 1, 1, 0, 0, seconds).gast` (IAU 2000A nutation)")],
        ),
    ],
}


def peer(compare, name):
    """The table of tempyx against one peer library, per run and per instant."""
    lines = [
        "| work | library: code timed | instants | per run | per instant | tempyx is faster by |",
        "|---|---|---|---|---|---|",
    ]
    for key, title, (ours, our_code), others in PEERS[name]:
        t = work_seconds(compare, ours)
        if not t:
            continue
        n = compare["children"][ours][0]["n"]
        lines.append(
            f"| {key}. {title} | tempyx: {our_code} | {n:,} | {spread(t)} "
            f"| {spread(per(t, n))} | – |"
        )
        for work, code in others:
            e = work_seconds(compare, work)
            if not e:
                continue
            m = compare["children"][work][0]["n"]
            # Per instant, round by round: astropy and skyfield run on fewer instants.
            ratios = [(x / m) / (y / n) for x, y in zip(e, t, strict=True)]
            lines.append(
                f"| {key}. {title} | {name}: {code} | {m:,} | {spread(e)} "
                f"| {spread(per(e, m))} | {spread(ratios, ratio_fmt)} |"
            )
    return lines if len(lines) > 2 else []


def portable(compare):
    """The portable build's works a and b beside the default build's and pyerfa's."""
    lines = [
        (
            "| work | default build, per instant | portable build, per instant "
            "| portable / default | pyerfa / portable |"
        ),
        "|---|---|---|---|---|",
    ]
    for key, title, (ours, _), others in PEERS["pyerfa"]:
        t = work_seconds(compare, ours)
        p = work_seconds(compare, ours + "-portable")
        e = work_seconds(compare, others[0][0])
        if not (t and p and e):
            continue
        n = compare["children"][ours][0]["n"]
        m = compare["children"][others[0][0]][0]["n"]
        slower = [x / y for x, y in zip(p, t, strict=True)]
        faster = [(x / m) / (y / n) for x, y in zip(e, p, strict=True)]
        lines.append(
            f"| {key}. {title} | {spread(per(t, n))} | {spread(per(p, n))} "
            f"| {spread(slower, ratio_fmt)} | {spread(faster, ratio_fmt)} |"
        )
    return lines if len(lines) > 2 else []


def threads(compare):
    rounds = compare["children"].get("threads")
    if not rounds:
        return []
    works = [
        ("build_", "`linspace(a, b, 2 * 10**6)`, the sequence alone"),
        ("", "`linspace(a, b, 10**6).gast()`, with its list of floats"),
        ("reference_", "the machine: SHA-256 of 64 MiB (no lock, little memory traffic)"),
    ]
    lines = [
        (
            "| each of the two runs | one after the other | two threads together "
            "| speed-up (sequential / together) |"
        ),
        "|---|---|---|---|",
    ]
    for key, title in works:
        if not all(key + "sequential" in r for r in rounds):
            continue
        seq = [r[key + "sequential"][0] for r in rounds]
        con = [r[key + "concurrent"][0] for r in rounds]
        speedup = [s / c for s, c in zip(seq, con, strict=True)]
        lines.append(f"| {title} | {spread(seq)} | {spread(con)} | {spread(speedup, ratio_fmt)} |")
    return lines


def interrupt(compare):
    rounds = compare["children"].get("interrupt")
    if not rounds:
        return []
    call = [r["call_seconds"] for r in rounds]
    delay = [r["delay_seconds"] for r in rounds]
    share = [d / c for d, c in zip(delay, call, strict=True)]
    return [
        "| a signal handled as Ctrl-C 0.1 s into `linspace(a, b, 2 * 10**6)` | time |",
        "|---|---|",
        f"| the call left alone | {spread(call)} |",
        f"| from the signal to KeyboardInterrupt | {spread(delay)} |",
        f"| delay / call | {spread(share, lambda x: f'{x:.2f}')} |",
    ]


def waits(compare):
    rounds = compare["children"].get("waits")
    if not rounds:
        return []
    entries = [k for k, v in rounds[0].items() if isinstance(v, dict)]
    lines = [
        (
            f"| batch entry at {rounds[0]['n']:,} instants | the call "
            f"| longest wait of a thread that sleeps {rounds[0]['heartbeat'] * 1e3:.0f} ms "
            "at a time | wait / call |"
        ),
        "|---|---|---|---|",
    ]
    for name in entries:
        call = [r[name]["seconds"] for r in rounds]
        wait = [r[name]["longest_wait"] for r in rounds]
        share = [w / c for w, c in zip(wait, call, strict=True)]
        lines.append(
            f"| `{name}` | {spread(call)} | {spread(wait)} "
            f"| {spread(share, lambda x: f'{100 * x:.0f} %')} |"
        )
    return lines


def beside(compare):
    rounds = compare["children"].get("beside")
    if not rounds:
        return []
    alone = [r["alone_seconds"] for r in rounds]
    near = [r["beside_seconds"] for r in rounds]
    speed = [a / b for a, b in zip(alone, near, strict=True)]
    delay = [r["interrupt_delay_seconds"] for r in rounds]
    n = f"{rounds[0]['n'] // 10**6} * 10**6"
    lines = [
        f"| `linspace(a, b, {n})` in the main thread | time |",
        "|---|---|",
        f"| alone | {spread(alone)} |",
        f"| while another thread builds matrix lists | {spread(near)} |",
        f"| speed beside that thread / alone | {spread(speed, ratio_fmt)} |",
    ]
    if all("beside_asleep_seconds" in r for r in rounds):
        asleep = [r["beside_asleep_seconds"] for r in rounds]
        lines.append(
            "| of the call beside that thread, the time the main thread slept "
            "(neither ran nor waited for a core): its waits for the lock | "
            f"{spread(asleep)} |"
        )
    return lines + [
        (
            "| Ctrl-C 0.1 s into the call while two threads build matrix lists: "
            f"from the signal to KeyboardInterrupt | {spread(delay)} |"
        ),
    ]


def loaded(compare):
    rounds = compare["children"].get("loaded")
    if not rounds:
        return []
    entries = [k for k, v in rounds[0].items() if isinstance(v, dict)]
    load = statistics.median(r["load_average"] for r in rounds)
    beat = f"{rounds[0]['heartbeat'] * 1e3:.0f} ms"
    lines = [
        (
            f"{rounds[0]['load_processes']} processes looping in pure Python beside the "
            f"benchmark; load average (1 min) at the end of a round: {load:.1f} (median)."
        ),
        "",
        (
            f"| batch entry at {rounds[0]['n']:,} instants | the call "
            f"| longest wait of a thread that sleeps {beat} at a time: during the call "
            "| during a pure-Python loop as long | the call's wait − the loop's "
            "| Ctrl-C halfway into the call: from the signal to KeyboardInterrupt |"
        ),
        "|---|---|---|---|---|---|",
    ]
    for name in entries:
        call = [r[name]["seconds"] for r in rounds]
        wait = [r[name]["longest_wait"] for r in rounds]
        python = [r[name]["python_longest_wait"] for r in rounds]
        excess = [w - p for w, p in zip(wait, python, strict=True)]
        # Only signals that came while the call ran (on a loaded machine the
        # call may end before the signal).
        delay = [r[name]["delay_seconds"] for r in rounds if r[name]["inside"]]
        lines.append(
            f"| `{name}` | {spread(call)} | {spread(wait)} | {spread(python)} "
            f"| {spread(excess, signed_time)} "
            f"| {spread(delay) + f' ({len(delay)} of {len(rounds)} rounds)' if delay else '–'} |"
        )
    return lines


def signed_time(seconds):
    return fmt_time(seconds) if seconds >= 0 else "−" + fmt_time(-seconds)


def native_median(compare, name, per_instant=False):
    runs = compare.get("native", {}).get(name)
    if not runs:
        return None
    seconds = statistics.median(runs["seconds"])
    if per_instant:
        seconds /= statistics.median(runs["instants"])
    return seconds


def stages(compare):
    rounds = compare["children"].get("stages")
    if not rounds:
        return []
    n = rounds[0]["n"]
    build = [r["build_seconds"] / n for r in rounds]
    faults = [r["build_minor_faults"] / n for r in rounds]
    lst = [r["list_seconds"] / n for r in rounds]
    whole = [r["whole_seconds"] / n for r in rounds]
    lines = [
        "| stage, per instant | time | measured by |",
        "|---|---|---|",
    ]
    lin = native_median(compare, "BM_linspace/1000000/real_time", per_instant=True)
    jd = native_median(compare, "BM_jd_to_datetime")
    cal = native_median(compare, "BM_calendar_fields")
    setup = native_median(compare, "BM_setup")
    nut = native_median(compare, "BM_nutation_fast")
    if None not in (lin, jd, cal, setup, nut):
        nat_faults = statistics.median(
            compare["native"]["BM_linspace/1000000/real_time"]["faults_per_instant"]
        )
        lines += [
            f"| Julian date → calendar fields | {fmt_time(cal)} | native: BM_calendar_fields |",
            (
                f"| one instant alone: set-up without the nutation series | "
                f"{fmt_time(setup - nut)} | native: BM_setup − BM_nutation_fast |"
            ),
            (
                f"| one instant alone: nutation series (106 terms) | {fmt_time(nut)} "
                "| native: BM_nutation_fast |"
            ),
            (
                f"| one instant alone: calendar fields and set-up | {fmt_time(jd)} "
                "| native: BM_jd_to_datetime |"
            ),
            (
                f"| the batch build, four instants per vector step, in fresh storage "
                f"({nat_faults:.3f} minor page faults per instant) | {fmt_time(lin)} "
                "| native: BM_linspace per instant |"
            ),
        ]
    lines += [
        (
            f"| the build from Python, `linspace(a, b, 10**6)` ({statistics.median(faults):.3f} "
            f"minor page faults per instant) | {spread(build)} | Python |"
        ),
        f"| the list of floats, `gast()` on the built array | {spread(lst)} | Python |",
    ]
    if all("free_list_seconds" in r for r in rounds):
        free_list = [r["free_list_seconds"] / n for r in rounds]
        free_array = [r["free_array_seconds"] / n for r in rounds]
        # A run that drops its result (as a thread does) costs whole + the
        # freeing; making and freeing the list and freeing the array hold
        # the interpreter lock.  Two threads gain on that part only where one
        # thread's locked part overlaps the other's unlocked part; started
        # together on equal work they overlap least.
        freeing = [g + h for g, h in zip(free_list, free_array, strict=True)]
        run = [w + f for w, f in zip(whole, freeing, strict=True)]
        locked = [f + g for f, g in zip(lst, freeing, strict=True)]
        share = [k / r for r, k in zip(run, locked, strict=True)]
        lines += [
            f"| freeing the list (by Python, under the lock) | {spread(free_list)} | Python |",
            f"| freeing the array | {spread(free_array)} | Python |",
        ]
    lines.append(f"| the whole, `linspace(a, b, 10**6).gast()` | {spread(whole)} | Python |")
    if all("free_list_seconds" in r for r in rounds):
        lines.append(
            "| share of a run that drops its list (whole + freeing) spent under the "
            "interpreter lock (making and freeing the list, freeing the array) "
            f"| {spread(share, lambda x: f'{100 * x:.0f} %')} | Python, per round |"
        )
    return lines


def native(compare):
    runs = compare.get("native")
    if not runs:
        return []
    lines = ["| native benchmark (Google Benchmark) | per call |", "|---|---|"]
    for name, r in sorted(runs.items()):  # the repetitions ran in random order
        lines.append(f"| {name} | {spread(r['seconds'])} |")
    return lines


def agreement(compare):
    a = compare.get("agreement", {})
    parts = [f"GAST against pyerfa {a['gast_erfa_rad']:.1e} rad"]
    if "gast_astropy_rad" in a:
        parts.append(f"astropy {a['gast_astropy_rad']:.1e} rad")
    if "gast_skyfield_rad" in a:
        parts.append(f"skyfield (IAU 2000A) {a['gast_skyfield_rad']:.1e} rad")
    parts.append(
        f"ITRF → J2000 matrices against the pyerfa chain {a['matrix_erfa']:.1e}, "
        f"the lean chain {a['matrix_erfa_lean']:.1e}"
    )
    return ["Largest differences between the results (not timed): " + "; ".join(parts) + "."]


def children_of(compare, name):
    return compare["children"].get(name, [])


def fmt_bytes(n):
    return f"{n / 2**20:.0f} MiB"


def stage_rows(rounds, n, prefix=""):
    """One row per stage of a staged child: its median per instant (spread)."""
    return [
        f"| {prefix}{stage} | {spread([r['stages'][stage] / n for r in rounds])} |"
        for stage in rounds[0]["stages"]
    ]


def workflow(compare):
    """A user's workflow: datetime64 stamps to J2000 vectors, tempyx against pyerfa."""
    sizes = sorted(
        {int(k.rsplit("-", 1)[1]) for k in compare["children"] if k.startswith("workflow-")}
    )
    code = {
        "tempyx": (
            '`from_datetime64(stamps)`, `arr.np.itrf_to_j2000()`, `einsum("nij,nj->ni", m, r)`'
        ),
        "erfa": (
            "two-part dates from the stamps, `utctai`, `taitt`, `utcut1`, the lean chain "
            "(`pmat76`, `nut80`, `obl80`, `numat`, `gmst82` + Δψ cos ε̄, `pom00`), the same "
            "`einsum`"
        ),
    }
    lines = [
        (
            "| instants | library: code timed | per run | per instant "
            "| peak memory above the inputs | tempyx is faster by |"
        ),
        "|---|---|---|---|---|---|",
    ]
    stages, agreement = [], []
    for n in sizes:
        ours = children_of(compare, f"workflow-tempyx-{n}")
        theirs = children_of(compare, f"workflow-erfa-{n}")
        if not (ours and theirs):
            continue
        t = [r["seconds"][0] for r in ours]
        e = [r["seconds"][0] for r in theirs]
        ratios = [x / y for x, y in zip(e, t, strict=True)]
        for name, rounds, s, faster in (
            ("tempyx", ours, t, "–"),
            ("pyerfa", theirs, e, spread(ratios, ratio_fmt)),
        ):
            memory = statistics.median(r["peak_rise_bytes"] for r in rounds)
            key = "tempyx" if name == "tempyx" else "erfa"
            lines.append(
                f"| {n:,} | {name}: {code[key]} | {spread(s)} | {spread(per(s, n))} "
                f"| {fmt_bytes(memory)} | {faster} |"
            )
        stages += [f"| **{n:,} instants, tempyx** | |"] + stage_rows(ours, n)
        stages += [f"| **{n:,} instants, pyerfa** | |"] + stage_rows(theirs, n)
        agreement.append(max(r["largest_difference_km"] for r in theirs))
    if len(lines) == 2:
        return []
    return (
        lines
        + ["", "| stage, per instant | time |", "|---|---|"]
        + stages
        + [
            "",
            (
                "Largest difference between the two sides' J2000 vectors (not timed): "
                f"{max(agreement) * 1e6:.1f} mm at 6378 km."
            ),
        ]
    )


def iss_day(compare):
    """The ISS day: sgp4 states turned from TEME into ITRF, tempyx against pyerfa."""
    ours, theirs = children_of(compare, "iss-tempyx"), children_of(compare, "iss-erfa")
    if not (ours and theirs):
        return []
    n = ours[0]["n"]
    t = [r["seconds"][0] for r in ours]
    e = [r["seconds"][0] for r in theirs]

    def frames_only(rounds):
        return [
            r["seconds"][0] - r["stages"]["sgp4"] - r["stages"]["two-part dates"] for r in rounds
        ]

    ft, fe = frames_only(ours), frames_only(theirs)
    whole = [x / y for x, y in zip(e, t, strict=True)]
    part = [x / y for x, y in zip(fe, ft, strict=True)]
    lines = [
        (
            "| library: code timed | per run, the whole chain | per instant | tempyx is faster by "
            "| the frames alone (without sgp4 and the dates), per instant | tempyx is faster by |"
        ),
        "|---|---|---|---|---|---|",
        (
            f"| tempyx: `from_datetime64(grid)`, sgp4, `arr.teme_to_itrf(r, v)` | {spread(t)} "
            f"| {spread(per(t, n))} | – | {spread(per(ft, n))} | – |"
        ),
        (
            "| pyerfa: sgp4, `utcut1`, `gmst82`, `rz`, `pom00`, ω × r with `numpy.cross` "
            f"| {spread(e)} | {spread(per(e, n))} | {spread(whole, ratio_fmt)} "
            f"| {spread(per(fe, n))} | {spread(part, ratio_fmt)} |"
        ),
        "",
        "| stage, per instant | time |",
        "|---|---|",
        "| **tempyx** | |",
        *stage_rows(ours, n),
        "| **pyerfa** | |",
        *stage_rows(theirs, n),
        "",
        (
            f"{n:,} instants.  Largest difference between the two sides' states (not timed): "
            f"{max(r['largest_difference_km'] for r in theirs) * 1e6:.1f} mm, "
            f"{max(r['largest_difference_km_s'] for r in theirs) * 1e6:.4f} mm/s."
        ),
    ]
    return lines


# (entry, what it is, the entry it is set against or None)
NUMPY_ROWS = [
    ("from_datetime64", "`DateTimeArray.from_datetime64(stamps)`", "linspace"),
    ("linspace", "`linspace(a, b, n)`", None),
    ("from_jd", "`DateTimeArray.from_jd(jd1, jd2)`", "linspace"),
    ("np.gast", "`arr.np.gast()`", "gast"),
    ("gast", "`arr.gast()`, the list", None),
    ("np.gtod_to_itrf", "`arr.np.gtod_to_itrf()`", "gtod_to_itrf"),
    ("gtod_to_itrf", "`arr.gtod_to_itrf()`, the list", None),
    ("np.itrf_to_j2000", "`arr.np.itrf_to_j2000()`", "itrf_to_j2000"),
    ("itrf_to_j2000", "`arr.itrf_to_j2000()`, the list", None),
    ("to_datetime64", "`arr.to_datetime64()`", None),
    ("teme_to_itrf", "`arr.teme_to_itrf(r, v)`, (n, 3) each", None),
]


def numpy_entries(compare):
    rounds = children_of(compare, "numpy")
    if not rounds:
        return []
    n = rounds[0]["n"]
    lines = [
        f"| entry, {n:,} instants | per call | per instant | against | ratio (the other / this) |",
        "|---|---|---|---|---|",
    ]
    for key, code, other in NUMPY_ROWS:
        s = [r[key] for r in rounds]
        against, ratio = "–", "–"
        if other:
            o = [r[other] for r in rounds]
            against = f"`{other}`"
            ratio = spread([y / x for x, y in zip(s, o, strict=True)], ratio_fmt)
        lines.append(f"| {code} | {spread(s)} | {spread(per(s, n))} | {against} | {ratio} |")
    rise = statistics.median(r["from_datetime64_peak_rise_bytes"] for r in rounds)
    records = n * rounds[0]["record_bytes"]
    lines += [
        "",
        (
            f"Peak memory of `from_datetime64` at {n:,} instants, above what the process held: "
            f"{fmt_bytes(rise)} (median), for {fmt_bytes(records)} of records "
            f"({rounds[0]['record_bytes']} bytes each)."
        ),
    ]
    return lines


def iso8601(compare):
    rounds = children_of(compare, "iso8601")
    if not rounds:
        return []
    n = rounds[0]["n"]
    readers = [k for k in rounds[0] if k != "n"]
    base = [r["numpy datetime64[ns]"] for r in rounds]
    lines = [
        f"| reader, {n:,} texts | per text | NumPy's parser / this |",
        "|---|---|---|",
    ]
    for name in readers:
        s = [r[name] for r in rounds]
        ratio = spread([b / x for b, x in zip(base, s, strict=True)], ratio_fmt)
        lines.append(f"| `{name}` | {spread(per(s, n))} | {ratio} |")
    return lines


# The sections of compare.json, in this order: a title and a function of the
# whole JSON that returns the section's lines (none: the section is left out).
SECTIONS = [
    ("tempyx against pyerfa", lambda compare: peer(compare, "pyerfa")),
    ("tempyx against astropy", lambda compare: peer(compare, "astropy")),
    ("tempyx against skyfield", lambda compare: peer(compare, "skyfield")),
    ("A user's workflow", workflow),
    ("The ISS day", iss_day),
    ("NumPy in and out", numpy_entries),
    ("ISO 8601 text", iso8601),
    ("The portable build", portable),
    ("Two threads", threads),
    ("Ctrl-C during a batch", interrupt),
    ("Other threads during a batch", waits),
    ("A main-thread batch beside busy threads", beside),
    ("On a loaded machine", loaded),
    ("Cost per stage", stages),
    ("Native microbenchmarks", native),
    ("Agreement", agreement),
]


def scaling(data):
    timings = data.get("timings")
    lines = [
        "| instants per call | tempyx per instant | pyerfa per instant | speed-up |",
        "|---|---|---|---|",
    ]
    for n in data["tempyx"]:
        t, e = data["tempyx"][n], data["pyerfa"][n]
        if timings:
            t_all, e_all = timings["tempyx"][n], timings["pyerfa"][n]
            ratios = [x / y for x, y in zip(e_all, t_all, strict=True)]
            lines.append(
                f"| {n} | {spread(t_all)} | {spread(e_all)} | {spread(ratios, ratio_fmt)} |"
            )
        else:
            lines.append(f"| {n} | {fmt_time(t)} | {fmt_time(e)} | {ratio_fmt(e / t)} |")
    return lines


def parallel(data):
    n = data["n"]
    label = {
        "serial": "serial, one thread",
        "threads": f"{data['threads']} threads (`ThreadPoolExecutor`)",
        "dask": f"Dask `LocalCluster`, {data['workers']} worker processes",
    }
    modes = list(data["seconds"])
    base = data["seconds"][modes[0]]
    lines = [
        (
            f"ITRF → J2000 matrices for {n:,} instants in chunks of {data['chunk']:,}, "
            "a station rotated with them; "
            f"{len(base)} interleaved runs; {data['cpu_count']} CPUs."
        ),
        "",
        "| how | whole run | per instant | speed-up over serial |",
        "|---|---|---|---|",
    ]
    for mode in modes:
        s = data["seconds"][mode]
        speed = "–"
        if mode != modes[0]:
            speed = spread([b / x for b, x in zip(base, s, strict=True)], ratio_fmt)
        lines.append(f"| {label[mode]} | {spread(s)} | {spread(per(s, n))} | {speed} |")
    if "dask" in data.get("startup_seconds", {}):
        lines += [
            "",
            (
                f"Cluster start and warm-up (not in the times above): "
                f"{data['startup_seconds']['dask']:.1f} s."
            ),
        ]
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compare", default="build/bench/compare.json")
    parser.add_argument("--scaling", default="build/bench/scaling.json")
    parser.add_argument("--parallel", default="build/bench/parallel.json")
    parser.add_argument("--out", default="build/bench/report.md")
    args = parser.parse_args()

    out = ["# make bench report", ""]
    path = Path(args.compare)
    if path.exists():
        compare = json.loads(path.read_text())
        out += header(compare) + [""]
        out += [
            (
                "Figures: median over the runs (smallest – largest run).  Speed-ups: median "
                "of the per-round ratios (smallest – largest)."
            ),
            "",
        ]
        for title, render in SECTIONS:
            lines = render(compare)
            if lines:
                out += [f"## {title}", ""] + lines + [""]
    for title, name, render in (
        ("Cost per instant", args.scaling, scaling),
        ("Threads and a Dask cluster (examples/parallel.py)", args.parallel, parallel),
    ):
        p = Path(name)
        if p.exists():
            out += [f"## {title}", ""] + render(json.loads(p.read_text())) + [""]
    text = "\n".join(out)
    Path(args.out).parent.mkdir(parents=True, exist_ok=True)
    Path(args.out).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
