"""The installed type stubs (site-packages/tempyx-stubs) against the module.

`python -m mypy.stubtest tempyx` (run by `make test`) checks that every name
exists on both sides, but it cannot read the signatures of native functions.
These tests compare the stubs' parameters, defaults and types with the
signatures pybind11 writes into each docstring, and the stubs' attribute
types with the values the attributes hold.
"""

import ast
import re
from pathlib import Path

import pytest

import tempyx

STUB = Path(tempyx.__file__).parent / "tempyx-stubs" / "__init__.pyi"

# Runtime type text (pybind11 signature) -> the stub's annotation text.
TYPE_TEXT = {
    "numpy.ndarray[numpy.float64[3, 3]]": "NDArray[np.float64]",
    "list[numpy.ndarray[numpy.float64[3, 3]]]": "list[NDArray[np.float64]]",
    # The list caster accepts any sequence of instants, a DateTimeArray included.
    "list[DateTime]": "Sequence[DateTime] | DateTimeArray",
    # NumPy arguments (whatever numpy.asarray takes), NumPy results, state vectors and
    # the tables' spans.
    "numpy.typing.ArrayLike": "ArrayLike",
    "numpy.ndarray[numpy.float64]": "NDArray[np.float64]",
    "numpy.ndarray[numpy.datetime64]": "NDArray[np.datetime64]",
    "tuple[numpy.ndarray[numpy.float64], numpy.ndarray[numpy.float64]]": (
        "tuple[NDArray[np.float64], NDArray[np.float64]]"
    ),
    "dict[str, object]": "dict[str, datetime.date | int | float]",
}

SIGNATURE = re.compile(r"^(?:\d+\. )?(\w+)\((.*)\) -> (.+)$")


def stub_type(runtime_text: str) -> str:
    text = runtime_text.replace("tempyx.", "")
    return TYPE_TEXT.get(text, text)


def runtime_signatures(func) -> list[tuple[list[tuple[str, str, str | None]], str]]:
    """[(params after self as (name, stub type, default text)), stub return type] per overload."""
    lines = [line for line in func.__doc__.splitlines() if SIGNATURE.match(line)]
    if lines[0].startswith(f"{func.__name__}(*args, **kwargs)"):
        lines = lines[1:]
    result = []
    for line in lines:
        _, params, returns = SIGNATURE.match(line).groups()
        parsed = []
        for param in filter(None, (p.strip() for p in params.split(", "))):
            name, _, rest = param.partition(": ")
            annotation, _, default = rest.partition(" = ")
            if name != "self":
                parsed.append((name, stub_type(annotation), default or None))
        result.append((parsed, stub_type(returns)))
    return result


def stub_signature(node: ast.FunctionDef) -> tuple[list[tuple[str, str, str | None]], str, int]:
    """Like runtime_signatures, plus the number of positional-only parameters."""
    args = node.args
    positional = args.posonlyargs + args.args
    defaults = [None] * (len(positional) - len(args.defaults)) + list(args.defaults)
    params = [
        (a.arg, ast.unparse(a.annotation), None if d is None else ast.unparse(d))
        for a, d in zip(positional, defaults, strict=True)
        if a.arg != "self"
    ]
    posonly = len([a for a in args.posonlyargs if a.arg != "self"])
    assert not args.kwonlyargs and args.vararg is None and args.kwarg is None
    return params, ast.unparse(node.returns), posonly


def stub_scopes() -> dict[str, dict[str, list[ast.AST]]]:
    """Top-level and per-class definitions of the stub: scope -> name -> nodes."""
    tree = ast.parse(STUB.read_text())
    scopes: dict[str, dict[str, list[ast.AST]]] = {"": {}}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members = scopes.setdefault(node.name, {})
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    members.setdefault(item.name, []).append(item)
                elif isinstance(item, ast.AnnAssign):
                    members.setdefault(item.target.id, []).append(item)
        if isinstance(node, ast.FunctionDef | ast.ClassDef):
            scopes[""].setdefault(node.name, []).append(node)
    return scopes


SCOPES = stub_scopes()
CLASSES = {
    "DateTime": tempyx.DateTime,
    "TimeDelta": tempyx.TimeDelta,
    "DateTimeArray": tempyx.DateTimeArray,
    "DateTimeArrayNumPy": tempyx.DateTimeArrayNumPy,
}


def callables():
    for name, obj in vars(tempyx).items():
        if callable(obj) and not isinstance(obj, type):
            yield pytest.param("", name, obj, id=name)
    for cls_name, cls in CLASSES.items():
        for name, obj in vars(cls).items():
            if isinstance(obj, staticmethod):
                obj = obj.__func__
            # DateTimeArrayNumPy's __init__ is pybind11's refusal, without a signature.
            refusal = cls is tempyx.DateTimeArrayNumPy and name == "__init__"
            if callable(obj) and not name.startswith("_pybind11") and not refusal:
                yield pytest.param(cls_name, name, obj, id=f"{cls_name}.{name}")


def test_stub_file_is_installed_beside_the_module():
    assert STUB.is_file()


@pytest.mark.parametrize(("scope", "name", "func"), list(callables()))
def test_stub_signature_matches_the_module(scope, name, func):
    expected = runtime_signatures(func)
    nodes = SCOPES[scope][name]
    assert len(nodes) == len(expected), "overload count differs"
    for node, (params, returns) in zip(nodes, expected, strict=True):
        stub_params, stub_returns, posonly = stub_signature(node)
        assert stub_returns == returns
        assert [p[1:] for p in stub_params] == [p[1:] for p in params]  # types, defaults
        unnamed = [p for p in params if re.fullmatch(r"arg\d+", p[0])]
        assert posonly == len(unnamed), "unnamed arguments must be positional-only"
        named_runtime = [p[0] for p in params if p not in unnamed]
        assert [p[0] for p in stub_params[posonly:]] == named_runtime


@pytest.mark.parametrize(
    ("cls_name", "instance"),
    [("DateTime", tempyx.DateTime(2000, 1, 1, 12)), ("TimeDelta", tempyx.TimeDelta())],
)
def test_stub_attributes_match_the_module(cls_name, instance):
    cls = CLASSES[cls_name]
    runtime = {
        n: type(getattr(instance, n)).__name__
        for n, obj in vars(cls).items()
        if isinstance(obj, property)
    }
    stub = {
        n: ast.unparse(nodes[0].annotation)
        for n, nodes in SCOPES[cls_name].items()
        if isinstance(nodes[0], ast.AnnAssign)
    }
    assert stub == runtime
