// The list of failure kinds, read by failure.h (which makes a class of each) and by
// the Python module (which makes each the exception class named beside it), so
// that a new kind is added in one place. Every kind but EInOutError, which carries
// a code and is defined in failure.h, is here.
#pragma once

// X(Kind, PythonClass)
#define QUARROW_FAILURE_KINDS(X)                                                                        \
    X(EFOpenError, OpenError)          /* a file that cannot be opened */                               \
    X(EFCreateError, CreateError)      /* a file or folder that cannot be created */                    \
    X(EWriteError, WriteError)         /* a file that cannot be written */                              \
    X(EStringListError, NameListError) /* a name list line past the list's end */                       \
    X(ERangeError, BadArchive)         /* no archive, or a table the format cannot read */              \
    X(EOutOfMemory, OutOfMemory)                                                                        \
    X(EOSError, SystemFailure)       /* the system refused an operation (POSIX) */                      \
    X(EWin32Error, SystemFailure)    /* the same on Windows */                                          \
    X(EUnsafePath, UnsafePath)       /* a line that leaves the output folder or names a device */       \
    X(ENoEntry, NoEntry)             /* an entry that holds no data was asked for */                    \
    X(EPackError, PackError)         /* an archive the format cannot hold, or nothing to pack */        \
    X(EDiskFull, DiskFull)           /* no room left for an output file */                              \
    X(ELayoutUnknown, UnknownLayout) /* a Mac retail archive: recognised, not readable */               \
    X(EBadArgument, InvalidArgument) /* a selection, character set or option the library cannot take */ \
    X(EPathsCollide, PathsCollide)   /* entries that meet at one path, where that is refused */
