# Type hints for the quarrow package.
import enum
import io
import os
from dataclasses import dataclass
from types import TracebackType
from typing import IO, Iterable, Iterator, Literal, Optional, Union

from _typeshed import WriteableBuffer

__version__: str

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Member = Union[str, "VdkInfo", int]
_Level = Literal["fastest", "fast", "best", "store"]

# The failures are the native part's classes.
from ._quarrow import BadArchive as BadArchive
from ._quarrow import CreateError as CreateError
from ._quarrow import DiskFull as DiskFull
from ._quarrow import Error as Error
from ._quarrow import InvalidArgument as InvalidArgument
from ._quarrow import NameListError as NameListError
from ._quarrow import NoEntry as NoEntry
from ._quarrow import OpenError as OpenError
from ._quarrow import OutOfMemory as OutOfMemory
from ._quarrow import PackError as PackError
from ._quarrow import PathsCollide as PathsCollide
from ._quarrow import SystemFailure as SystemFailure
from ._quarrow import UnknownLayout as UnknownLayout
from ._quarrow import UnsafePath as UnsafePath
from ._quarrow import WriteError as WriteError

class Edition(enum.Enum):
    DEMO = "demo"
    PC_SHAREWARE = "pc-shareware"
    PC_RETAIL = "pc-retail"
    MAC_SHAREWARE = "mac-shareware"
    MAC_RETAIL = "mac-retail"

class VdkInfo:
    number: int
    filename: str
    @property
    def filename_bytes(self) -> bytes: ...
    file_size: int
    compress_size: int
    method: Literal["stored", "lz"]
    offset: int
    @property
    def flags(self) -> list[str]: ...
    def is_dir(self) -> bool: ...

@dataclass(frozen=True)
class Problem:
    number: int
    filename: str
    kind: str
    detail: str

@dataclass(frozen=True)
class ExtractFailure:
    info: VdkInfo
    error: Exception

@dataclass(frozen=True)
class PackResult:
    entries: int
    present: int
    unpacked_bytes: int
    archive_bytes: int
    notes: list[str] = ...
    copied: int = ...

class VdkExtFile(io.BufferedIOBase):
    info: VdkInfo
    name: str
    mode: str
    def __init__(self, native: object, info: VdkInfo) -> None: ...
    def read(self, size: Optional[int] = -1) -> bytes: ...
    def read1(self, size: int = -1) -> bytes: ...
    def peek(self, size: int = 0) -> bytes: ...
    def readline(self, size: Optional[int] = -1) -> bytes: ...
    def readinto(self, buffer: WriteableBuffer) -> int: ...
    def readinto1(self, buffer: WriteableBuffer) -> int: ...
    def seek(self, offset: int, whence: int = 0) -> int: ...
    def tell(self) -> int: ...

class VdkFile:
    filename: Optional[str]
    mode: Literal["r", "w", "a"]
    edition: Edition
    name_list: Optional[str]
    result: Optional[PackResult]
    notes: list[str]
    unmatched: list[str]
    def __init__(self, file: Union[_Path, IO[bytes]], mode: Literal["r", "w", "a"] = "r", *,
                 names: Union[None, _Path, bytes, IO[bytes], Literal[False]] = None, name_encoding: Optional[str] = None,
                 edition: Union[Edition, str] = Edition.PC_RETAIL, level: _Level = "fast",
                 threads: Optional[int] = None, force: bool = False) -> None: ...
    def __enter__(self) -> "VdkFile": ...
    def __exit__(self, kind: Optional[type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None: ...
    def __iter__(self) -> Iterator[VdkInfo]: ...
    def __len__(self) -> int: ...
    def infolist(self) -> list[VdkInfo]: ...
    def namelist(self) -> list[str]: ...
    def getinfo(self, name: str) -> VdkInfo: ...
    def read(self, member: _Member) -> bytes: ...
    def open(self, member: _Member, mode: Literal["r"] = "r") -> VdkExtFile: ...
    def extract(self, member: _Member, path: Optional[_Path] = None, *, follow_links: bool = False,
                force: bool = False) -> str: ...
    def extractall(self, path: Optional[_Path] = None, members: Optional[Iterable[_Member]] = None, *,
                   follow_links: bool = False, keep_going: bool = False, force: bool = False,
                   collisions: Literal["warn", "rename", "error"] = "warn") -> list[ExtractFailure]: ...
    def testvdk(self, *, threads: Optional[int] = None) -> list[Problem]: ...
    def printdir(self, file: Optional[IO[str]] = None) -> None: ...
    def select(self, *patterns: str, exclude: Iterable[str] = (), case_sensitive: bool = False) -> list[VdkInfo]: ...
    def write(self, filename: _Path, arcname: Union[str, VdkInfo, None] = None) -> None: ...
    def writestr(self, arcname: Union[str, VdkInfo], data: Union[bytes, str]) -> None: ...
    def remove(self, member: _Member) -> None: ...
    def close(self) -> None: ...

def is_vdkfile(file: Union[_Path, IO[bytes]]) -> bool: ...

def pack(folder: _Path, archive: _Path, *, edition: Union[Edition, str] = Edition.PC_RETAIL,
         names: Optional[_Path] = None, level: _Level = "fast", threads: Optional[int] = None,
         name_encoding: Optional[str] = None, base: Optional[_Path] = None) -> PackResult: ...
