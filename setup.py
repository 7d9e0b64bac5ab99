"""The wheel's build: CMake makes the native part (_quarrow) and the version file
from this tree, setuptools packs them with the package's Python files.

    pip wheel --no-build-isolation .     # offline, with Debian's setuptools
    pip install .

QUARROW_CMAKE_ARGS adds arguments to the CMake configuration.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The version of CMakeLists.txt's project(), the project's one version."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as lists:
        return re.search(r"project\(quarrow VERSION ([0-9.]+)", lists.read()).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project with the interpreter that runs this build and builds
    the module's target only."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUARROW_BUILD_TESTS=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}",
                        *shlex.split(os.environ.get("QUARROW_CMAKE_ARGS", ""))], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "_quarrow", "--parallel", str(os.cpu_count() or 1)],
                       check=True)
        made = os.path.join(build, "python", "quarrow")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(made, os.path.basename(target)), target)
        shutil.copyfile(os.path.join(made, "_version.py"), os.path.join(os.path.dirname(target), "_version.py"))


setup(
    version=project_version(),
    packages=["quarrow"],
    package_dir={"": "python"},
    package_data={"quarrow": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("quarrow._quarrow")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the presets' folders, not among them.
    options={"build": {"build_base": os.path.join("build", "wheel")}, "egg_info": {"egg_base": os.path.join("build", "wheel")}},
    zip_safe=False,
)
