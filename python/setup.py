"""The build steps pyproject.toml cannot state: the version, read from the
library's header, and the library itself, copied next to the package so that
the installed module finds it without ZENTROVA_LIBRARY (and beside it
libzentrova-gallery.so, the gallery code of zentrova.gallery).

The library copied is the first of: the file ZENTROVA_LIBRARY names when pip
runs; the checkout's build (build/default, then build/release). Without
either the module loads the system's libzentrova (the Debian package
libzentrova0) at run time.
"""

import os
import re
import shutil
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
SONAME = "libzentrova.so.0"
GALLERY_LIBRARY = "libzentrova-gallery.so"


def version():
    header = ROOT / "include" / "zentrova" / "version.h"
    if not header.exists():
        return "0.0.0"
    text = header.read_text()
    return ".".join(re.search(rf"#define ZENTROVA_VERSION_{part} (\d+)", text).group(1)
                    for part in ("MAJOR", "MINOR", "PATCH"))


def built_library():
    named = os.environ.get("ZENTROVA_LIBRARY")
    if named:
        if not os.path.exists(named):
            raise SystemExit(f"ZENTROVA_LIBRARY names {named}, which does not exist")
        return Path(named)
    for build in ("default", "release"):
        path = ROOT / "build" / build / "libzentrova.so"
        if path.exists():
            return path
    return None


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        library = built_library()
        if library is not None:
            target = Path(self.build_lib) / "zentrova" / SONAME
            shutil.copyfile(library.resolve(), target)
            print(f"zentrova: bundling {library.resolve()} as {target.name}")
            # The gallery code (zentrova.gallery) is built beside it.
            gallery = library.resolve().parent / GALLERY_LIBRARY
            if gallery.exists():
                shutil.copyfile(gallery, Path(self.build_lib) / "zentrova" / GALLERY_LIBRARY)
                print(f"zentrova: bundling {gallery}")
        else:
            print("zentrova: no built library found; the module will load the system's")


class LibraryDistribution(Distribution):
    """Marks the wheel as platform-specific when it carries the library."""

    def has_ext_modules(self):
        return built_library() is not None


setup(version=version(), cmdclass={"build_py": BuildWithLibrary}, distclass=LibraryDistribution)
