"""One entry's bytes as a readable, seekable stream."""

import io


class VdkExtFile(io.BufferedIOBase):
    """A stream over one entry, as VdkFile.open() returns it.

    It reads as it goes: memory stays about a megabyte whatever the entry's size.
    Seeking ahead passes bytes over; seeking back decodes the entry again from its
    start (an entry stored as it is seeks at no cost). Several streams may be open
    at once and read from several threads.
    """

    def __init__(self, native, info):
        super().__init__()
        self._native = native
        self.info = info
        self.name = info.filename
        self.mode = "r"  # as zipfile's streams say it

    def _check(self):
        if self.closed:
            raise ValueError("I/O operation on closed file.")

    def readable(self):
        self._check()
        return True

    def seekable(self):
        self._check()
        return True

    def read(self, size=-1):
        """Up to `size` bytes (all the rest for -1 or None); b"" at the end."""
        self._check()
        if size is None:
            size = -1
        elif not isinstance(size, int) or isinstance(size, bool):
            raise TypeError(f"read() takes a number of bytes or None, not {type(size).__name__}")
        # Any negative size reads the rest, as for io's streams; no entry holds 2**63 bytes.
        return self._native.read(-1 if size < 0 else min(size, 2**63 - 1))

    def read1(self, size=-1):
        return self.read(size)

    def readinto(self, buffer):
        self._check()
        with memoryview(buffer) as view:
            return self._native.readinto(view.cast("B"))

    def readinto1(self, buffer):
        return self.readinto(buffer)

    def tell(self):
        self._check()
        return self._native.tell()

    def seek(self, offset, whence=io.SEEK_SET):
        self._check()
        if not isinstance(offset, int) or isinstance(offset, bool):
            raise TypeError(f"seek() takes a whole number of bytes, not {type(offset).__name__}")
        if whence == io.SEEK_SET:
            position = offset
        elif whence == io.SEEK_CUR:
            position = self._native.tell() + offset
        elif whence == io.SEEK_END:
            position = self._native.size + offset
        else:
            raise ValueError(f"invalid whence ({whence!r}, should be 0, 1 or 2)")
        if position < 0:
            raise ValueError(f"negative seek position {position}")
        if position >= 2**63:
            raise OverflowError(f"seek position {position} is past any position a stream can have")
        self._native.seek(position)
        return position

    def close(self):
        if not self.closed:
            self._native.close()
        super().close()

    def __repr__(self):
        return f"<quarrow.VdkExtFile name={self.name!r} size={self.info.file_size}>"
