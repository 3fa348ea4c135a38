"""The exceptions the package raises for the library's failures.

Each class stands for one quvexa_status of the C library; the message is
the library's own (quvexa_error.message).
"""

from __future__ import annotations


class QuvexaError(Exception):
    """A call of libquvexa failed."""

    status = 9


class ArgumentError(QuvexaError, ValueError):
    """A value the library cannot take (a size out of range, an unknown value)."""

    status = 1


class DatabaseError(QuvexaError, OSError):
    """The region database cannot be read."""

    status = 2


class InputError(QuvexaError, OSError):
    """The list cannot be read."""

    status = 3


class OutputError(QuvexaError, OSError):
    """The checked list cannot be written."""

    status = 4


class OptionError(QuvexaError, ValueError):
    """An option names a column, sheet or encoding that is not there."""

    status = 5


class NoColumnError(QuvexaError, ValueError):
    """No column of the list holds identity numbers."""

    status = 6


class CancelledError(QuvexaError):
    """The progress callback asked to stop; nothing was written."""

    status = 7


class OutOfMemoryError(QuvexaError, MemoryError):
    """The library ran out of memory."""

    status = 8


class InternalError(QuvexaError):
    """The library failed in a way it should not."""

    status = 9


_BY_STATUS = {
    cls.status: cls
    for cls in (
        ArgumentError,
        DatabaseError,
        InputError,
        OutputError,
        OptionError,
        NoColumnError,
        CancelledError,
        OutOfMemoryError,
        InternalError,
    )
}


def error_class(status: int) -> type[QuvexaError]:
    """The exception class of a quvexa_status (the extension raises through it)."""
    return _BY_STATUS.get(status, QuvexaError)
