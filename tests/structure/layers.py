#!/usr/bin/env python3
"""The layers of the program, as its folders show them, and the rules that keep them
readable. Each rule is checked on the sources and, with --self-test, on a small sample
that breaks it, so a rule that could never fail would show.

    layers.py SOURCE_DIR    check the program's sources
    layers.py --self-test   check each rule against a sample that breaks it

- A folder includes only from the folders beneath it (MAY_INCLUDE).
- Within a folder, the files (a header and its source count as one) include one another
  without a cycle: nothing includes a file that builds on it.
- The window-free part of the class library (seriport_rtl in platform/vcl/CMakeLists.txt)
  includes no Qt header and nothing of the library's windowed part.
- No text the window shows (a caption or item of a layout in src/resources) is written
  under platform/, so renaming a label can break nothing there.
- Code for one operating system sits in a file named for it (*_linux.cpp, *_win.cpp).
"""

import re
import sys
import tempfile
from pathlib import Path

MAY_INCLUDE = {
    "platform/system": set(),
    "platform/automation": {"platform/system"},
    "platform/vcl": {"platform/automation", "platform/system"},
    "platform/comm": {"platform/automation", "platform/system"},
    "src/resources": set(),
    "src/serial": {"platform/vcl", "platform/automation", "platform/system"},
    "src/link": {"platform/comm", "platform/system"},
    "src/exchange": {"platform/vcl", "platform/system"},
    "src/app": {
        "platform/comm", "platform/vcl", "platform/automation", "platform/system",
        "src/serial", "src/link", "src/exchange", "src/resources",
    },
}
SUFFIXES = {".h", ".cpp"}
OWN_INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:platform|src)/[^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)
OS_CONDITION = re.compile(r"^\s*#\s*(?:if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|"
                          r"__APPLE__|__unix__|Q_OS_[A-Z0-9]+)", re.M)
OS_FILE = re.compile(r"_(linux|win|mac|unix)$")
CAPTION = re.compile(r"^\s*(?:Caption\s*=\s*)?'([^']*)'\s*\)?$", re.M)
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def sources(root, folder):
    base = root / folder
    return sorted(p for p in base.rglob("*") if p.suffix in SUFFIXES) if base.is_dir() else []


def folder_of(path):
    return "/".join(path.split("/")[:2])


def stem(path):
    return str(Path(path).with_suffix(""))


def check_folders(root):
    errors = []
    for folder, allowed in MAY_INCLUDE.items():
        for path in sources(root, folder):
            for target in OWN_INCLUDE.findall(path.read_text(encoding="utf-8")):
                other = folder_of(target)
                if other != folder and other not in allowed:
                    errors.append(f"{path.relative_to(root)}: {folder} includes {target}")
    return errors


def check_cycles(root):
    errors = []
    for folder in MAY_INCLUDE:
        edges = {}
        for path in sources(root, folder):
            node = stem(str(path.relative_to(root)))
            for target in OWN_INCLUDE.findall(path.read_text(encoding="utf-8")):
                if folder_of(target) == folder and stem(target) != node:
                    edges.setdefault(node, set()).add(stem(target))
        state = {}

        def visit(node, trail):
            if state.get(node) == "done":
                return
            if state.get(node) == "open":
                cycle = trail[trail.index(node):] + [node]
                errors.append("include cycle: " + " -> ".join(cycle))
                return
            state[node] = "open"
            for target in sorted(edges.get(node, ())):
                visit(target, trail + [node])
            state[node] = "done"

        for node in sorted(edges):
            visit(node, [])
    return errors


def window_free_files(root):
    cmake = (root / "platform/vcl/CMakeLists.txt").read_text(encoding="utf-8")
    block = re.search(r"add_library\(\s*seriport_rtl\s+STATIC(.*?)\)", cmake, re.S)
    if not block:
        return None
    return {"platform/vcl/" + name for name in block.group(1).split() if Path(name).suffix in SUFFIXES}


def check_window_free(root):
    files = window_free_files(root)
    if files is None:
        return ["platform/vcl/CMakeLists.txt: no seriport_rtl library"]
    stems = {stem(f) for f in files}
    errors = []
    for name in sorted(files):
        text = (root / name).read_text(encoding="utf-8")
        for header in SYSTEM_INCLUDE.findall(text):
            if header.startswith("Q"):
                errors.append(f"{name}: the window-free library includes <{header}>")
        for target in OWN_INCLUDE.findall(text):
            if folder_of(target) == "platform/vcl" and stem(target) not in stems:
                errors.append(f"{name}: the window-free library includes {target}")
    return errors


def window_texts(root):
    texts = set()
    for layout in sorted((root / "src/resources").glob("*.dfm")):
        for text in CAPTION.findall(layout.read_text(encoding="utf-8")):
            if len(text) > 2:
                texts.add(text)
    return texts


def check_captions(root):
    texts = window_texts(root)
    errors = []
    for path in sources(root, "platform"):
        code = COMMENT.sub("", path.read_text(encoding="utf-8"))
        for literal in LITERAL.findall(code):
            for text in sorted(texts):
                if text in literal:
                    errors.append(f"{path.relative_to(root)}: the window's text \"{text}\"")
    return errors


def check_os_files(root):
    errors = []
    for top in ("platform", "src"):
        for path in sources(root, top):
            if OS_FILE.search(path.stem):
                continue
            for name in OS_CONDITION.findall(path.read_text(encoding="utf-8")):
                errors.append(f"{path.relative_to(root)}: #if on {name} outside a file named for it")
    return errors


CHECKS = (check_folders, check_cycles, check_window_free, check_captions, check_os_files)


def check(root):
    return [error for rule in CHECKS for error in rule(root)]


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


SOUND = {
    "platform/vcl/CMakeLists.txt": "add_library(seriport_rtl STATIC\n  SysUtils.h SysUtils.cpp)\n",
    "platform/vcl/SysUtils.h": '#include "platform/system/AnsiString.h"\n',
    "platform/vcl/SysUtils.cpp": '#include "platform/vcl/SysUtils.h"\n#include <string>\n',
    "platform/vcl/Forms.h": '#include <QWidget>\n#include "platform/vcl/SysUtils.h"\n',
    "platform/vcl/Forms.cpp": '#include "platform/vcl/Forms.h"\n// "Seri Port" in a comment\n',
    "platform/comm/Device_linux.cpp": "#ifdef __linux__\n#endif\n",
    "src/app/Unit1.cpp": '#include "platform/vcl/Forms.h"\n#include "src/link/StartStop.h"\n',
    "src/resources/Unit1.dfm": "object Label3: TLabel\n  Caption = 'Seri Port'\nend\n",
}

BROKEN = {
    "a folder includes from above it": {
        "platform/comm/Link.cpp": '#include "src/link/StartStop.h"\n'},
    "two files include each other": {
        "platform/vcl/SysUtils.cpp": '#include "platform/vcl/Forms.h"\n'},
    "the window-free library includes Qt": {
        "platform/vcl/SysUtils.h": "#include <QString>\n"},
    "the window-free library includes the windowed part": {
        "platform/vcl/SysUtils.h": '#include "platform/vcl/Controls.h"\n'},
    "a caption under platform/": {
        "platform/vcl/QtBridge.cpp": 'const char* sample = "Seri Port";\n'},
    "an #if on the system in a common file": {
        "platform/comm/PortMap.cpp": "#ifdef _WIN32\n#endif\n"},
}


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = Path(scratch) / "sound"
        write(root, SOUND)
        if check(root):
            failures.append(f"the sound sample fails: {check(root)}")
    for name, change in BROKEN.items():
        with tempfile.TemporaryDirectory() as scratch:
            root = Path(scratch)
            write(root, SOUND)
            write(root, change)
            if not check(root):
                failures.append(f"not seen: {name}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    errors = check(Path(argv[1]))
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
