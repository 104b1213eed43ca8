#!/usr/bin/env python3
"""Keeps the core portable: every .cpp of the source folders (not tests/ or bench/) outside
platform/posix/ and windows/qt/ must compile for Windows with MinGW-w64 (syntax only), so a POSIX call
outside the OS layer fails.

The include folders and definitions come from the build's compile_commands.json; third-party
headers the core uses (OpenSSL, nlohmann/json) are reached through a shim folder of links made
for the run, never through the host's /usr/include, whose C library headers are not Windows'.
Exit 77 (skipped) when the compiler is missing; else 1 with the failing files listed last.
Usage: check-portability.py SOURCE_ROOT BUILD_DIR
"""
import concurrent.futures
import glob
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

COMPILER = "x86_64-w64-mingw32-g++-posix"
SKIPPED = ("platform/posix/", "windows/qt/")
# Third-party headers as the core includes them, and where the host keeps them.
SHIM = {
    "openssl": ["/usr/include/openssl/*.h", "/usr/include/*-linux-gnu/openssl/*.h"],
    "nlohmann": ["/usr/include/nlohmann/*"],
}


def make_shim(folder):
    for name, patterns in SHIM.items():
        (folder / name).mkdir()
        for pattern in patterns:
            for header in glob.glob(pattern):
                link = folder / name / os.path.basename(header)
                if not link.exists():
                    link.symlink_to(header)


def project_flags(root, build):
    """The -D and project -I flags of the build, for every file alike."""
    flags = []
    for entry in json.loads((build / "compile_commands.json").read_text()):
        for flag in shlex.split(entry.get("command") or " ".join(entry["arguments"])):
            wanted = flag.startswith("-D") and not flag.startswith("-D_FORTIFY")
            wanted = wanted or (flag.startswith("-I") and pathlib.Path(flag[2:]).resolve() == root)
            if wanted and flag not in flags:
                flags.append(flag)
    return flags


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    build = pathlib.Path(sys.argv[2]).resolve()
    compiler = shutil.which(COMPILER)
    if compiler is None:
        print(f"{COMPILER} not found: portability check skipped")
        return 77
    # The source folders are those the top-level CMakeLists.txt adds unconditionally.
    folders = re.findall(r"^add_subdirectory\((\S+)\)", (root / "CMakeLists.txt").read_text(), re.M)
    sources = sorted(
        {
            path.relative_to(root).as_posix()
            for folder in folders
            for path in (root / folder).rglob("*.cpp")
            if not path.relative_to(root).as_posix().startswith(SKIPPED)
        }
    )
    flags = project_flags(root, build)
    with tempfile.TemporaryDirectory() as shim:
        make_shim(pathlib.Path(shim))

        def check(source):
            command = [compiler, "-std=c++20", "-fsyntax-only", *flags, "-isystem", shim, str(root / source)]
            return source, subprocess.run(command, capture_output=True, text=True)

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            results = list(pool.map(check, sources))
    failed = [source for source, result in results if result.returncode != 0]
    for source, result in results:
        if result.returncode != 0:
            errors = [line for line in result.stderr.splitlines() if "error" in line]
            print(f"--- {source}\n" + "\n".join(errors[:5]))
    print(f"{len(sources) - len(failed)} of {len(sources)} files compile for Windows")
    if failed:
        print("Not portable (move the system calls behind an interface in platform/):\n  " + "\n  ".join(failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
