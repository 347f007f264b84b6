#!/usr/bin/env python3
"""Generate the plan by which the fast nutation series is evaluated.

The input is the IAU 1980 nutation series as src/tempyx/data/nutation_table.hpp
holds it (NUTATION_TABLE, one row {l, l', F, D, Omega, A, A', B, B'} per term:
the argument multipliers, and the amplitudes with their rates A', B'); the
output is
src/tempyx/frames/nutation_plan.hpp, constant arrays that say which angle
additions form the phasors exp(i m . x) of the series' argument combinations
from the five fundamental arguments' phasors, and in which order the rows are
summed.  src/tempyx/frames/nutation.cpp checks the plan against the table at
compile time, so that a plan out of step with the table does not build.

The plan: each row's argument splits into an anomaly part PL l + PLPRIME l'
and a node part PF F + PD D + POMEGA Omega.  Rows are grouped by anomaly part
in order of first use; the phasor of every part comes from those already
formed, a combination of several arguments as its last argument's multiple
times the rest, a multiple k x of one argument as (k/2) x + (k/2) x,
(k - 1) x + x, or the conjugate of -k x.  Slot 0 holds exp(i 0) = 1, slots 1
to 5 the arguments' phasors, every later slot one step's result.

Usage:
    python3 tools/gen_nutation_plan.py [src/tempyx/data/nutation_table.hpp [OUTPUT]]
"""

from __future__ import annotations

import argparse
import re
import sys
from pathlib import Path

from iers_files import run

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_TABLE = "src/tempyx/data/nutation_table.hpp"
DEFAULT_OUTPUT = "src/tempyx/frames/nutation_plan.hpp"
# The columns of a row of NUTATION_TABLE, by the names of the arrays derived from them.
ROW_COLUMNS = ("vPL", "vPLPRIME", "vPF", "vPD", "vPOMEGA", "vP6", "vP7", "vP8", "vP9")
MULTIPLIER_COLUMNS = ROW_COLUMNS[:5]
RATE_COLUMNS = ("vP7", "vP9")
UNIT_SLOT = 0
FIRST_BASE_SLOT = 1
FIRST_STEP_SLOT = FIRST_BASE_SLOT + 5


def read_columns(text: str) -> dict[str, list[float]]:
    """The columns of the table header's rows (NUTATION_TABLE), by the names
    of the arrays derived from them; empty where the header has no table."""
    table = re.search(r"NUTATION_TABLE\[NUTATION_ROWS\] = \{(.*?)\n\};", text, re.DOTALL)
    if table is None:
        return {}
    rows = [
        [float(v) for v in body.split(",")]
        for body in re.findall(r"^\s*(?:/\*.*?\*/)?\s*\{([^}]*)\},", table.group(1), re.MULTILINE)
    ]
    if any(len(row) != len(ROW_COLUMNS) for row in rows):
        raise ValueError(f"a row of NUTATION_TABLE has not {len(ROW_COLUMNS)} values")
    return {name: [row[k] for row in rows] for k, name in enumerate(ROW_COLUMNS)}


class Plan:
    """The program of angle additions, built as the rows ask for slots."""

    def __init__(self) -> None:
        units = [tuple(int(j == k) for j in range(5)) for k in range(5)]
        self.slot_multipliers: list[tuple[int, ...]] = [(0,) * 5, *units]
        self.steps: list[tuple[int, int, int, int]] = []  # target, left, right, sign

    def add_step(self, m: tuple[int, ...], left: int, right: int, sign: int) -> int:
        target = len(self.slot_multipliers)
        self.slot_multipliers.append(m)
        self.steps.append((target, left, right, sign))
        return target

    def slot_of(self, m: tuple[int, ...]) -> int:
        """The slot holding exp(i m . x), adding the steps that form it."""
        for s in range(FIRST_STEP_SLOT, len(self.slot_multipliers)):
            if self.slot_multipliers[s] == m:
                return s
        nonzero = [j for j in range(5) if m[j] != 0]
        if not nonzero:
            return UNIT_SLOT
        last = nonzero[-1]
        if len(nonzero) > 1:
            rest = tuple(0 if j == last else m[j] for j in range(5))
            single = tuple(m[last] if j == last else 0 for j in range(5))
            left = self.slot_of(rest)
            right = self.slot_of(single)
            return self.add_step(m, left, right, 1)
        k = m[last]
        if k == 1:
            return FIRST_BASE_SLOT + last

        def multiple(n: int) -> tuple[int, ...]:
            return tuple(n if j == last else 0 for j in range(5))

        if k < 0:
            return self.add_step(m, UNIT_SLOT, self.slot_of(multiple(-k)), -1)
        if k % 2 == 0:
            half = self.slot_of(multiple(k // 2))
            return self.add_step(m, half, half, 1)
        left = self.slot_of(multiple(k - 1))
        return self.add_step(m, left, self.slot_of(multiple(1)), 1)


def whole(value: float, where: str) -> int:
    k = int(value)
    if k != value or abs(k) > 64:
        raise ValueError(f"{where}: multiplier {value} is not a whole number of small magnitude")
    return k


def make_plan(columns: dict[str, list[float]]) -> dict[str, object]:
    rows = len(columns["vPL"])
    plan = Plan()
    anomalies: list[tuple[int, ...]] = []
    group_slot: list[int] = []
    group_of_row = []
    node_slot_of_row = []
    rate_rows = []
    for i in range(rows):
        k = [whole(columns[c][i], f"{c}[{i}]") for c in MULTIPLIER_COLUMNS]
        anomaly = (k[0], k[1], 0, 0, 0)
        node = (0, 0, k[2], k[3], k[4])
        if anomaly not in anomalies:
            anomalies.append(anomaly)
            group_slot.append(plan.slot_of(anomaly))
        group_of_row.append(anomalies.index(anomaly))
        node_slot_of_row.append(plan.slot_of(node))
        if any(columns[c][i] != 0 for c in RATE_COLUMNS):
            rate_rows.append(i)
    group_begin = []
    row_of_position = []
    for g in range(len(anomalies)):
        group_begin.append(len(row_of_position))
        row_of_position += [i for i in range(rows) if group_of_row[i] == g]
    group_begin.append(len(row_of_position))
    return {
        "slot_multipliers": plan.slot_multipliers,
        "steps": plan.steps,
        "group_slot": group_slot,
        "group_begin": group_begin,
        "row_of_position": row_of_position,
        "row_slot": [node_slot_of_row[i] for i in row_of_position],
        "rate_rows": rate_rows,
        "rate_anomaly_slot": [group_slot[group_of_row[i]] for i in rate_rows],
        "rate_node_slot": [node_slot_of_row[i] for i in rate_rows],
    }


def int_array(name: str, size: str, values: list[int], per_line: int = 16) -> list[str]:
    lines = [f"inline constexpr int {name}[{size}] = {{"]
    for start in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[start : start + per_line]) + ",")
    lines.append("};")
    return lines


def render(plan: dict[str, object], source: str) -> str:
    steps = plan["steps"]
    slots = plan["slot_multipliers"]
    out = [
        f"// Generated by tools/gen_nutation_plan.py from {source}.",
        "// Do not edit by hand; regenerate with:",
        "//   python3 tools/gen_nutation_plan.py",
        (
            f"// {len(slots)} slots, {len(steps)} steps, {len(plan['group_slot'])} groups,"
            f" {len(plan['rate_rows'])} rows with rate terms."
        ),
        "",
        "#pragma once",
        "",
        '#include "tempyx/data/nutation_table.hpp"',
        "",
        "// How the fast nutation series is evaluated (frames/nutation.cpp): slot 0",
        "// holds exp(i 0) = 1, slots 1 to 5 exp(i x) of l, l', F, D and Omega, and",
        "// step s writes slot STEP_TARGET[s] = slot STEP_LEFT[s] * exp(i STEP_SIGN[s] b)",
        "// with slot STEP_RIGHT[s] = exp(i b).  SLOT_MULTIPLIERS[s] are the multipliers",
        "// of l, l', F, D, Omega whose combination slot s holds.  Rows are summed in",
        "// groups of one anomaly part (PL l + PLPRIME l', in slot GROUP_SLOT[g]): group",
        "// g holds positions GROUP_BEGIN[g] up to GROUP_BEGIN[g + 1]; position p is",
        "// table row ROW_OF_POSITION[p], whose node part (PF F + PD D + POMEGA Omega)",
        "// is in slot ROW_SLOT[p].  Rows RATE_ROWS have amplitude rates (P7, P9), with",
        "// their anomaly and node phasors in RATE_ANOMALY_SLOT and RATE_NODE_SLOT.",
        "",
        "namespace tempyx {",
        "namespace nutation_plan {",
        "",
        "// clang-format off",
        f"inline constexpr int SLOT_COUNT = {len(slots)};",
        f"inline constexpr int STEP_COUNT = {len(steps)};",
        f"inline constexpr int GROUP_COUNT = {len(plan['group_slot'])};",
        f"inline constexpr int RATE_COUNT = {len(plan['rate_rows'])};",
        "",
        "inline constexpr int SLOT_MULTIPLIERS[SLOT_COUNT][5] = {",
    ]
    for s, m in enumerate(slots):
        out.append(f"    {{{', '.join(str(k) for k in m)}}},  // {s}")
    out.append("};")
    out += int_array("STEP_TARGET", "STEP_COUNT", [s[0] for s in steps])
    out += int_array("STEP_LEFT", "STEP_COUNT", [s[1] for s in steps])
    out += int_array("STEP_RIGHT", "STEP_COUNT", [s[2] for s in steps])
    out += int_array("STEP_SIGN", "STEP_COUNT", [s[3] for s in steps])
    out += int_array("GROUP_SLOT", "GROUP_COUNT", plan["group_slot"])
    out += int_array("GROUP_BEGIN", "GROUP_COUNT + 1", plan["group_begin"])
    out += int_array("ROW_OF_POSITION", "NUTATION_ROWS", plan["row_of_position"])
    out += int_array("ROW_SLOT", "NUTATION_ROWS", plan["row_slot"])
    out += int_array("RATE_ROWS", "RATE_COUNT", plan["rate_rows"])
    out += int_array("RATE_ANOMALY_SLOT", "RATE_COUNT", plan["rate_anomaly_slot"])
    out += int_array("RATE_NODE_SLOT", "RATE_COUNT", plan["rate_node_slot"])
    out += ["// clang-format on", "", "}  // namespace nutation_plan", "}  // namespace tempyx", ""]
    return "\n".join(out)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table", nargs="?", default=str(ROOT / DEFAULT_TABLE))
    parser.add_argument("output", nargs="?", default=str(ROOT / DEFAULT_OUTPUT))
    args = parser.parse_args(argv[1:])
    try:
        columns = read_columns(Path(args.table).read_text())
    except ValueError as error:
        print(f"{args.table}: error: {error}", file=sys.stderr)
        return 1
    missing = [c for c in MULTIPLIER_COLUMNS + RATE_COLUMNS if c not in columns]
    if missing:
        print(f"{args.table}: error: no column {', '.join(missing)}", file=sys.stderr)
        return 1
    try:
        plan = make_plan(columns)
    except ValueError as error:
        print(f"{args.table}: error: {error}", file=sys.stderr)
        return 1
    Path(args.output).write_text(render(plan, DEFAULT_TABLE))
    return 0


if __name__ == "__main__":
    sys.exit(run(main, sys.argv))
