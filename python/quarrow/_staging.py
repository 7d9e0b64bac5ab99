"""The folder where bytes given to writestr() wait until the archive is written."""

import os
import shutil
import tempfile
import weakref


class Staging:
    """A folder beside the archive (`beside`; the temporary folder for None), made
    on first use. It goes with this object, whatever ends it (remove(), the object
    collected, the interpreter leaving)."""

    def __init__(self, beside):
        self._beside = beside
        self._folder = None
        self._removal = None

    def folder(self):
        if self._folder is None:
            self._folder = tempfile.mkdtemp(prefix=".quarrow-", dir=self._beside)
            self._removal = weakref.finalize(self, shutil.rmtree, self._folder, True)
        return self._folder

    def stage(self, key, arcname, data):
        """`data` in a file of its own (below a folder named `key`), named as
        extraction names the entry, so that a Mac entry's notes read right; its path."""
        folder = os.path.join(self.folder(), str(key))
        os.makedirs(folder, exist_ok=True)
        staged = os.path.join(folder, os.path.basename(arcname.replace("/", os.sep)) or "entry")
        try:
            with open(staged, "wb") as out:
                out.write(data)
        except BaseException:
            shutil.rmtree(folder, ignore_errors=True)
            raise
        return staged

    def remove(self):
        if self._removal is not None:
            self._removal()
