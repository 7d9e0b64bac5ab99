"""The module's failures as the built-in kind the system's reason makes them.

The library says why a file cannot be opened, made or written in its own words;
a Python program tells a missing file from a refused one by the built-in class
and `errno`, as it does for open() and zipfile. Where the system gave a reason,
the error becomes an instance of both classes: quarrow.OpenError and
FileNotFoundError, say.
"""

import os

_classes = {}


def _combined(library_class, system_class):
    key = (library_class, system_class)
    if key not in _classes:
        _classes[key] = type(library_class.__name__, (library_class, system_class), {
            "__module__": library_class.__module__,
            "__qualname__": library_class.__qualname__,
            "__doc__": library_class.__doc__,
            # The library's words, not "[Errno 2] ...": they say which file was meant
            # for what (an archive, a name list).
            "__str__": lambda self: self.message,
        })
    return _classes[key]


def with_system_code(error, code, filename):
    """`error` (a quarrow.Error) as the built-in OSError subclass of the error
    number `code` as well, with errno, strerror and filename set."""
    strerror = os.strerror(code)
    system_class = type(OSError(code, strerror))  # the class that errno makes, as open() raises it
    combined = _combined(type(error), system_class)(code, strerror, filename)
    combined.message = str(error)
    combined.kind = error.kind
    return combined
