"""Compares two files of tools/platform_dump.cpp: for GAST, the nutation and
each of the six frame matrices, the largest absolute difference and the share
of values (and of whole matrices) that agree bit for bit.

    python tools/platform_agreement.py A.bin B.bin [--markdown]
"""

import argparse

import numpy as np

RECORD = np.dtype([("f", "<f8", 8), ("i", "<i4", 7), ("m", "<f8", (6, 9))])
FIELDS = ["gast", "gmst", "delta_psi", "delta_epsilon", "mean_obliquity", "jd_tt", "px", "py"]
MATRICES = [
    "gtod_to_itrf",
    "teme_to_gtod",
    "tod_to_teme",
    "mod_to_tod",
    "j2000_to_mod",
    "itrf_to_j2000",
]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    a = np.fromfile(args.a, RECORD)
    b = np.fromfile(args.b, RECORD)
    if a.shape != b.shape or not np.array_equal(a["i"], b["i"]):
        raise SystemExit("the two files hold different instants")
    rows = []
    for k, name in enumerate(FIELDS):
        x, y = a["f"][:, k], b["f"][:, k]
        rows.append((name, np.abs(x - y).max(), np.mean(x == y), None))
    for k, name in enumerate(MATRICES):
        x, y = a["m"][:, k], b["m"][:, k]
        rows.append((name, np.abs(x - y).max(), np.mean(x == y), np.mean(np.all(x == y, axis=1))))
    if args.markdown:
        print(
            f"| quantity ({len(a)} instants) | largest difference | values bit for bit "
            "| matrices bit for bit |"
        )
        print("|---|---|---|---|")
    for name, largest, same, whole in rows:
        whole_text = "" if whole is None else f"{100 * whole:.2f} %"
        if args.markdown:
            print(f"| `{name}` | {largest:.2e} | {100 * same:.2f} % | {whole_text} |")
        else:
            print(f"{name:15s} {largest:9.2e} {100 * same:7.2f} % {whole_text}")


if __name__ == "__main__":
    main()
