"""The module's OSErrors as the built-in kind the system's reason makes them.

The library says why a file cannot be opened or made in its own words; a Python
program tells a missing file from a refused one by the built-in class and
`errno`, as it does for open() and zipfile. The system is asked again for the
reason, and the error becomes an instance of both classes.
"""

import os

_classes = {}


def _combined(library_class, system_class):
    key = (library_class, system_class)
    if key not in _classes:
        _classes[key] = type(library_class.__name__, (library_class, system_class), {
            "__module__": library_class.__module__,
            "__doc__": library_class.__doc__,
            # The library's words, not "[Errno 2] ...": they say which file was meant
            # for what (an archive, a name list).
            "__str__": lambda self: self.message,
        })
    return _classes[key]


def _reason_for_reading(path):
    """The OSError that opening `path` to read raises now, or None when it opens."""
    try:
        with open(path, "rb"):
            return None
    except OSError as reason:
        return reason


def with_system_reason(error, path):
    """`error` (an OpenError) as the built-in class the system's reason gives, with
    errno, strerror and filename set; `error` itself when the system gives none."""
    reason = _reason_for_reading(path)
    if reason is None or type(reason) is OSError:
        return error
    combined = _combined(type(error), type(reason))(reason.errno, reason.strerror, os.fspath(path))
    combined.message = str(error)
    combined.kind = getattr(error, "kind", None)
    return combined
