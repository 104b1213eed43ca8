#!/usr/bin/env python3
"""Keeps the folder tree the build graph.

Fails when a source folder includes a folder outside its allowed list or one added after it in
the top-level CMakeLists.txt, when files include each other in a loop, when Qt is included or
linked outside windows/qt/, when a folder's CMakeLists.txt does not name one of its .cpp files,
when a file outside platform/ includes an implementation from platform/<os>/, or when any file
outside platform/<os>/ (platform/ itself included) includes an operating-system header; the
Win32 windows (windows/win32/) may include the Windows headers, and nothing else of the system.
So the window logic (windows/logic/) stays free of any toolkit, and the core, which a batch run
loads, never links Qt.
Usage: check-layers.py [source root]
"""
import pathlib
import re
import sys

# What each folder may include besides itself (ARCHITECTURE.md explains the layers).
ALLOWED = {
    "platform": [],
    "coders": ["platform"],
    "smtp/connection": ["coders", "platform"],
    "message": ["coders", "platform"],
    "sasl": ["smtp/connection", "coders", "platform"],
    "smtp": ["message", "sasl", "smtp/connection", "coders", "platform"],
    "accounts": ["smtp", "smtp/connection", "platform"],
    "run": ["platform"],
    "send": ["run", "accounts", "smtp", "sasl", "message", "smtp/connection", "coders", "platform"],
    "app": ["send", "run", "accounts", "smtp", "message", "platform"],
    "windows/logic": ["app", "send", "run", "accounts", "platform"],
    "windows/qt": ["windows/logic", "app", "send", "run", "accounts", "platform"],
    "windows/win32": ["windows/logic", "app", "send", "run", "accounts", "platform"],
}
# Folders that may be missing from a checkout or a build (the Win32 windows build for Windows only).
OPTIONAL_FOLDERS = {"windows/win32"}
# The one folder that includes and links Qt: the window module, loaded only when a display answers.
QT_FOLDERS = {"windows/qt"}
QT_LINK = re.compile(r"\bQt6?(::|\b)")
# The native windows of Windows: the Windows headers, and only those, are theirs.
WIN32_UI_FOLDERS = ["windows/win32"]
WINDOWS_HEADERS = {"windows.h", "winsock2.h", "ws2tcpip.h", "mswsock.h", "afunix.h", "commctrl.h",
                   "commdlg.h", "shobjidl.h", "shlobj.h", "shellapi.h", "windowsx.h", "uxtheme.h",
                   "shellscalingapi.h", "objbase.h"}
# platform/ holds the portable interfaces; each system's implementations of them live in a
# subfolder of its own, named in platform/CMakeLists.txt as "posix/File.cpp". Only there may a
# file include an operating-system header; every other folder reaches the system through them.
OS_FOLDERS = ["platform/posix", "platform/win32"]
OS_INCLUDE = re.compile(
    r"^\s*#\s*include\s+<(unistd\.h|fcntl\.h|sys/[^>]+|poll\.h|dlfcn\.h|iconv\.h|pwd\.h|netdb\.h|"
    r"netinet/[^>]+|arpa/[^>]+|signal\.h|termios\.h|spawn\.h|dirent\.h|langinfo\.h|xlocale\.h|"
    r"windows\.h|winsock2\.h|ws2tcpip\.h|mswsock\.h|afunix\.h|io\.h|direct\.h|commctrl\.h|commdlg\.h|"
    r"shobjidl\.h|shlobj\.h|shellapi\.h|windowsx\.h|uxtheme\.h|shellscalingapi\.h|objbase\.h)>",
    re.M | re.I,
)
LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<Q", re.M)


def folder_of(path):
    """The source folder a project-relative path belongs to (the deepest one known)."""
    parent = str(pathlib.PurePosixPath(path).parent)
    while parent not in ALLOWED and parent != ".":
        parent = str(pathlib.PurePosixPath(parent).parent)
    return parent if parent in ALLOWED else None


def sources_of(root, folder):
    """The .h and .cpp files of a folder, platform/ with its operating-system subfolders."""
    directories = [root / folder]
    if folder == "platform":
        directories += [root / os_folder for os_folder in OS_FOLDERS]
    for directory in directories:
        for source in sorted(directory.glob("*.[ch]*")):
            if source.suffix in (".h", ".cpp"):
                yield source


def build_order(root):
    text = (root / "CMakeLists.txt").read_text()
    return re.findall(r"^\s*add_subdirectory\((\S+)\)", text, re.M)


def find_loop(edges):
    """One include loop among the files, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for target in sorted(edges.get(node, ())):
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target]
            if target not in state:
                loop = visit(target, trail + [target])
                if loop:
                    return loop
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            loop = visit(node, [node])
            if loop:
                return loop
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = []
    order = build_order(root)
    for folder in ALLOWED:
        if folder not in order and (folder not in OPTIONAL_FOLDERS or (root / folder).is_dir()):
            faults.append(f"{folder}/ is not added by the top-level CMakeLists.txt")
    position = {folder: order.index(folder) for folder in ALLOWED if folder in order}

    # A file and its header count as one unit, so a loop between units shows too.
    edges = {}
    for folder in ALLOWED:
        directory = root / folder
        listed = (directory / "CMakeLists.txt").read_text() if (directory / "CMakeLists.txt").exists() else ""
        if folder not in QT_FOLDERS and QT_LINK.search(re.sub(r"#.*", "", listed)):
            faults.append(f"{folder}/CMakeLists.txt: names Qt outside windows/qt/; the core must run without it")
        for source in sources_of(root, folder):
            relative = source.relative_to(root).as_posix()
            text = source.read_text(errors="replace")
            name = source.relative_to(directory).as_posix()
            if source.suffix == ".cpp" and not re.search(rf"(^|\s){re.escape(name)}(\s|\))", listed):
                faults.append(f"{relative}: not named in {folder}/CMakeLists.txt")
            if folder not in QT_FOLDERS and QT_INCLUDE.search(text):
                faults.append(f"{relative}: includes Qt outside windows/qt/")
            in_os_folder = any(relative.startswith(os_folder + "/") for os_folder in OS_FOLDERS)
            in_win32_ui = folder in WIN32_UI_FOLDERS
            if not in_os_folder:
                for header in OS_INCLUDE.findall(text):
                    if in_win32_ui and header.lower() in WINDOWS_HEADERS:
                        continue
                    faults.append(f"{relative}: includes <{header}>; operating-system calls belong in platform/<os>/")
            unit = relative.rsplit(".", 1)[0]
            for included in LOCAL_INCLUDE.findall(text):
                target = folder_of(included)
                if target is None:
                    continue
                # The Win32 windows convert at the system's calls with the OS layer's UTF-16 helpers.
                shared = in_win32_ui and included == "platform/win32/WideText.h"
                if folder != "platform" and not shared and any(included.startswith(f + "/") for f in OS_FOLDERS):
                    faults.append(f"{relative}: includes {included}; use its interface in platform/")
                included_unit = included.rsplit(".", 1)[0]
                if included_unit != unit:
                    edges.setdefault(unit, set()).add(included_unit)
                if target == folder:
                    continue
                if target not in ALLOWED[folder]:
                    faults.append(f"{relative}: includes {included}, but {folder}/ may not use {target}/")
                elif position.get(target, -1) > position.get(folder, -1):
                    faults.append(f"{relative}: includes {included} from {target}/, added after {folder}/")

    loop = find_loop(edges)
    if loop:
        faults.append("include loop: " + " -> ".join(loop))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
