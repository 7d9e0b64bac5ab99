"""One entry's bytes as a readable, seekable stream."""

import io
import threading

# What one call to the native part fetches for small reads, peek() and readline().
_CHUNK = 64 * 1024


class VdkExtFile(io.BufferedIOBase):
    """A stream over one entry, as VdkFile.open() returns it.

    It reads as it goes: an entry of up to 2 MiB is decoded whole at the first
    read, a larger one a piece at a time, so memory stays about that whatever the
    entry's size. Seeking ahead passes bytes over; seeking back in a large entry
    decodes it again from its start (an entry stored as it is seeks at no cost).
    Small reads, peek() and readline() are served from a buffer of 64 KiB. Several
    streams may be open at once and read from several threads.
    """

    def __init__(self, native, info):
        super().__init__()
        self._native = native
        self.info = info
        self.name = info.filename
        self.mode = "r"  # as zipfile's streams say it
        self._buffer = b""  # bytes fetched ahead of the position
        self._taken = 0  # of them, those already read
        self._lock = threading.Lock()

    def _check(self):
        if self.closed:
            raise ValueError("I/O operation on closed file.")

    def readable(self):
        self._check()
        return True

    def seekable(self):
        self._check()
        return True

    def _buffered(self):
        return len(self._buffer) - self._taken

    def _fill(self):
        """Fetches the next chunk when the buffer is empty; False at the end."""
        if self._buffered() == 0:
            self._buffer, self._taken = self._native.read(_CHUNK), 0
        return self._buffered() > 0

    def _take(self, size):
        piece = self._buffer[self._taken:self._taken + size]
        self._taken += len(piece)
        return piece

    def read(self, size=-1):
        """Up to `size` bytes (all the rest for -1 or None); b"" at the end."""
        self._check()
        if size is None:
            size = -1
        elif not isinstance(size, int) or isinstance(size, bool):
            raise TypeError(f"read() takes a number of bytes or None, not {type(size).__name__}")
        with self._lock:
            head = self._take(self._buffered() if size < 0 else size)
            if size >= 0 and (len(head) == size or size == 0):
                return head
            if 0 <= size - len(head) < _CHUNK and self._fill():
                return head + self._take(size - len(head))
            # Any negative size reads the rest, as for io's streams; no entry holds 2**63 bytes.
            rest = self._native.read(-1 if size < 0 else min(size - len(head), 2**63 - 1))
            return head + rest if head else rest

    def read1(self, size=-1):
        return self.read(size)

    def peek(self, size=0):
        """The bytes ahead of the position without reading them: those buffered, at
        least one unless at the end."""
        self._check()
        with self._lock:
            self._fill()
            return self._buffer[self._taken:]

    def readline(self, size=-1):
        """The bytes up to and with the next b"\\n" (at most `size` of them)."""
        self._check()
        if size is None:
            size = -1
        pieces, length = [], 0
        with self._lock:
            while (size < 0 or length < size) and self._fill():
                end = self._buffer.find(b"\n", self._taken) + 1 or len(self._buffer)
                if size >= 0:
                    end = min(end, self._taken + size - length)
                piece = self._take(end - self._taken)
                pieces.append(piece)
                length += len(piece)
                if piece.endswith(b"\n"):
                    break
        return b"".join(pieces)

    def readinto(self, buffer):
        self._check()
        with memoryview(buffer) as view, self._lock:
            view = view.cast("B")
            head = self._take(len(view))
            view[:len(head)] = head
            if len(head) == len(view):
                return len(head)
            return len(head) + self._native.readinto(view[len(head):])

    def readinto1(self, buffer):
        return self.readinto(buffer)

    def tell(self):
        self._check()
        return self._native.tell() - self._buffered()

    def seek(self, offset, whence=io.SEEK_SET):
        self._check()
        if not isinstance(offset, int) or isinstance(offset, bool):
            raise TypeError(f"seek() takes a whole number of bytes, not {type(offset).__name__}")
        with self._lock:
            here = self._native.tell() - self._buffered()
            if whence == io.SEEK_SET:
                position = offset
            elif whence == io.SEEK_CUR:
                position = here + offset
            elif whence == io.SEEK_END:
                position = self._native.size + offset
            else:
                raise ValueError(f"invalid whence ({whence!r}, should be 0, 1 or 2)")
            if position < 0:
                raise ValueError(f"negative seek position {position}")
            if position >= 2**63:
                raise OverflowError(f"seek position {position} is past any position a stream can have")
            # Within what is buffered the buffer serves; elsewhere the native part goes there.
            start = here - self._taken
            if start <= position <= start + len(self._buffer):
                self._taken = position - start
            else:
                self._buffer, self._taken = b"", 0
                self._native.seek(position)
            return position

    def close(self):
        if not self.closed:
            self._buffer = b""
            self._native.close()
        super().close()

    def __repr__(self):
        return f"<quarrow.VdkExtFile name={self.name!r} size={self.info.file_size}>"
