"""The Python examples in README.md and the docs run and show what they say.

Each fenced ```python block runs in order, in one namespace per document (named
``__main__``, as a script's).  A block written as an interactive session
(lines starting with >>>) runs as a doctest, so its shown output is checked;
any other block is executed as it is.
"""

import doctest
import re
from pathlib import Path

import pytest
from child import not_under_emulation

ROOT = Path(__file__).resolve().parents[2]
DOCUMENTS = [
    "README.md",
    "docs/guide.md",
    # Its last example starts a dask LocalCluster of worker processes: not
    # under an emulator, whose root holds no dask, and where each worker would
    # take seconds to start.
    pytest.param(
        "docs/scaling.md",
        marks=not_under_emulation("a dask LocalCluster of worker processes (no dask in the root)"),
    ),
]
FENCE = re.compile(r"^```python\n(.*?)^```", re.MULTILINE | re.DOTALL)


def python_blocks(text: str) -> list[tuple[int, str]]:
    """(first line number, code) of every fenced python block."""
    return [(text.count("\n", 0, m.start(1)) + 1, m.group(1)) for m in FENCE.finditer(text)]


@pytest.mark.parametrize("document", DOCUMENTS)
def test_python_blocks_run(document):
    path = ROOT / document
    blocks = python_blocks(path.read_text())
    assert blocks, f"{document} has no python examples"
    # As a script pasted into a file runs: its `if __name__ == "__main__":`
    # parts (scaling.md's Dask cluster) included.
    namespace: dict = {"__name__": "__main__"}
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for line, code in blocks:
        if code.lstrip().startswith(">>>"):
            test = parser.get_doctest(code, namespace, f"{document}:{line}", str(path), line)
            result = runner.run(test, clear_globs=False)
            namespace = test.globs  # the doctest ran in a copy; carry its names on
            assert result.failed == 0, f"doctest in {document} at line {line} failed (see output)"
        else:
            exec(compile(code, f"{document}:{line}", "exec"), namespace)  # noqa: S102 -- our docs
