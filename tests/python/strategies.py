"""Hypothesis strategies shared by the property tests."""

from hypothesis import strategies as st


def calendar_fields(years):
    """The seven fields of an ordinary in-range instant in the given years (days 1-28)."""
    return st.tuples(
        years,
        st.integers(1, 12),
        st.integers(1, 28),
        st.integers(0, 23),
        st.integers(0, 59),
        st.integers(0, 59),
        st.integers(0, 999_999_999),
    )
