#!/usr/bin/env python3
"""The program is configured through SERIPORT_* environment variables alone, so each one
it reads must be in the manual page (its ENVIRONMENT section) and in the README, and the
manual page must name no variable the program does not read.

    env_documented.py SOURCE_DIR    check the program's sources against the two documents
    env_documented.py --self-test   check the scanner and the matcher on small samples

A variable is found as a SERIPORT_ name inside a string literal of the program's code
(src/, platform/; comments do not count). A literal that only starts a name, as in
"SERIPORT_COM" + std::to_string(port) or "SERIPORT_COM%1", stands for a family, written
SERIPORT_COM<N> in the README and SERIPORT_COM\\fIN\\fR in the manual page.
"""

import re
import subprocess
import sys
from pathlib import Path

PROGRAM_DIRS = ("src", "platform")
SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
MAN_PAGE = "docs/man/seriport.1"
README = "README.md"

NAME = re.compile(r"SERIPORT_[A-Z0-9_]*[A-Z0-9]|SERIPORT_")


def string_literals(code):
    """(text, code right after it, line) for each string literal outside comments."""
    found = []
    i, line, n = 0, 1, len(code)
    while i < n:
        c = code[i]
        if c == "\n":
            line += 1
            i += 1
        elif code.startswith("//", i):
            end = code.find("\n", i)
            i = n if end < 0 else end
        elif code.startswith("/*", i):
            end = code.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += code.count("\n", i, end)
            i = end
        elif c == "R" and code.startswith('R"', i) and not (i and code[i - 1].isalnum()):
            open_paren = code.find("(", i + 2)
            delimiter = ")" + code[i + 2:open_paren] + '"'
            end = code.find(delimiter, open_paren)
            end = n if end < 0 else end
            found.append((code[open_paren + 1:end], code[end + len(delimiter):end + 80], line))
            line += code.count("\n", i, end)
            i = end + len(delimiter)
        elif c in "\"'":
            j = i + 1
            while j < n and code[j] != c and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            if c == '"':
                found.append((code[i + 1:j], code[j + 1:j + 80], line))
            i = j + 1
        else:
            i += 1
    return found


def variables_in(code):
    """{display name: line} of the SERIPORT_ variables a piece of code names."""
    names = {}
    for text, after, line in string_literals(code):
        for match in NAME.finditer(text):
            rest = text[match.end():]
            # A name the literal ends with and code extends, or one followed by a
            # placeholder, is the start of a family of names.
            family = (rest[:1] in ("%", "{", "<")
                      or (rest == "" and re.match(r'\s*(\+|<<|"\s*\+)', after) is not None)
                      or match.group().endswith("_"))
            name = match.group() + "<N>" if family else match.group()
            names.setdefault(name, line)
    return names


def program_variables(root):
    """{name: "path:line"} over the program's sources."""
    found = {}
    for folder in PROGRAM_DIRS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                code = path.read_text(encoding="utf-8", errors="replace")
                for name, line in variables_in(code).items():
                    found.setdefault(name, f"{path.relative_to(root)}:{line}")
    return found


def mentions(text, name):
    """Whether text names the variable: an exact name as a whole word, a family with a
    placeholder (SERIPORT_COM<N>, or SERIPORT_COMN as a manual page renders the italic N)."""
    if name.endswith("<N>"):
        stem = re.escape(name[:-3])
        pattern = rf"(?<![A-Z0-9_]){stem}(<[^<>\s]+>|[A-Za-z](?![A-Za-z0-9_]))"
    else:
        pattern = rf"(?<![A-Z0-9_]){re.escape(name)}(?![A-Za-z0-9_<])"
    return re.search(pattern, text) is not None


def read_by_program(token, variables):
    """Whether a SERIPORT_ word of the manual page is a variable the program reads."""
    for name in variables:
        if name.endswith("<N>"):
            stem = name[:-3]
            if token.startswith(stem) and re.fullmatch(r"[A-Za-z]|\d+", token[len(stem):]):
                return True
        elif token == name:
            return True
    return False


def rendered_man_page(path):
    """The page as man shows it, one paragraph a line and no hyphenation, so a name is
    never split."""
    result = subprocess.run(
        ["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=2000n", "-rHY=0", str(path)],
        capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"FAIL: groff cannot render {path}: {result.stderr}")
    return result.stdout


def section(page, title):
    lines, inside = [], False
    for line in page.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]*", line):
            inside = line == title
        elif inside:
            lines.append(line)
    return "\n".join(lines)


def check(root):
    variables = program_variables(root)
    if not variables:
        return [f"no SERIPORT_ variable found in {', '.join(PROGRAM_DIRS)}: the scanner is "
                "broken (the program reads at least SERIPORT_COM<N>)"]
    page = rendered_man_page(root / MAN_PAGE)
    environment = section(page, "ENVIRONMENT")
    readme = (root / README).read_text(encoding="utf-8")
    problems = []
    for name, where in sorted(variables.items()):
        if not mentions(environment, name):
            problems.append(
                f"{name} (read at {where}) is missing from the ENVIRONMENT section of "
                f"{MAN_PAGE}: add an entry (.TP, .B {name.replace('<N>', '')}"
                f"{' then .I N' if name.endswith('<N>') else ''}, its values and an example)")
        if not mentions(readme, name):
            problems.append(f"{name} (read at {where}) is missing from {README}: say what it "
                            "does and give an example")
    for token in sorted(set(re.findall(r"SERIPORT_[A-Za-z0-9_]*", page))):
        if not read_by_program(token, variables):
            problems.append(f"{MAN_PAGE} names {token}, which the program does not read "
                            f"(it reads: {', '.join(sorted(variables))})")
    return problems


SCANNER_CASES = [
    # (what, code, names found)
    ("getenv", 'const char* v = std::getenv("SERIPORT_CAPTURE");', {"SERIPORT_CAPTURE"}),
    ("Qt's reader", 'qEnvironmentVariable(QStringLiteral("SERIPORT_RECONNECT"))',
     {"SERIPORT_RECONNECT"}),
    ("a constant read elsewhere", 'constexpr char kName[] = "SERIPORT_RECONNECT";',
     {"SERIPORT_RECONNECT"}),
    ("prefix and number", 'return "SERIPORT_COM" + std::to_string(port);', {"SERIPORT_COM<N>"}),
    ("prefix in a QString", 'QStringLiteral("SERIPORT_COM%1").arg(port)', {"SERIPORT_COM<N>"}),
    ("prefix across lines", 'return "SERIPORT_COM"\n        + std::to_string(port);',
     {"SERIPORT_COM<N>"}),
    ("prefix streamed", 'out << "SERIPORT_COM" << port;', {"SERIPORT_COM<N>"}),
    ("family in a message", 'Raise("SERIPORT_COM<N> is empty");', {"SERIPORT_COM<N>"}),
    ("a name in a message", 'Raise("SERIPORT_CAPTURE: cannot write");', {"SERIPORT_CAPTURE"}),
    ("raw string", 'auto s = R"x(SERIPORT_RAW)x";', {"SERIPORT_RAW"}),
    ("line comment", '// std::getenv("SERIPORT_OLD")\nint x;', set()),
    ("block comment", '/* getenv("SERIPORT_GONE")\n */ int x;', set()),
    ("macro, not a literal", "#ifdef SERIPORT_HAVE_FONTCONFIG\n#endif", set()),
    ("// inside a literal", 'f("a//b", "SERIPORT_AFTER");', {"SERIPORT_AFTER"}),
    ("escaped quote", 'f("\\"", "SERIPORT_ESCAPED");', {"SERIPORT_ESCAPED"}),
    ("quote as a character", "f('\"', \"SERIPORT_CHAR\");", {"SERIPORT_CHAR"}),
]

MATCH_CASES = [
    # (what, document text, variable, documented)
    ("README family", "`SERIPORT_COM<N>` names the device", "SERIPORT_COM<N>", True),
    ("man page family", "SERIPORT_COMN\n   The device", "SERIPORT_COM<N>", True),
    ("an example is not an entry", "SERIPORT_COM1=loop:// seriport", "SERIPORT_COM<N>", False),
    ("exact name", "SERIPORT_CAPTURE=/tmp/log", "SERIPORT_CAPTURE", True),
    ("a longer name", "SERIPORT_CAPTURES", "SERIPORT_CAPTURE", False),
    ("a longer prefix", "XSERIPORT_CAPTURE", "SERIPORT_CAPTURE", False),
    ("absent", "nothing here", "SERIPORT_RECONNECT", False),
]


def self_test():
    failures = []
    for what, code, expected in SCANNER_CASES:
        got = set(variables_in(code))
        if got != expected:
            failures.append(f"scanner, {what}: found {sorted(got)}, expected {sorted(expected)}")
    for what, text, name, expected in MATCH_CASES:
        if mentions(text, name) != expected:
            failures.append(f"matcher, {what}: {name} in {text!r} should be "
                            f"{'found' if expected else 'missing'}")
    known = {"SERIPORT_COM<N>": "", "SERIPORT_CAPTURE": ""}
    for token, expected in (("SERIPORT_COM2", True), ("SERIPORT_COMN", True),
                            ("SERIPORT_CAPTURE", True), ("SERIPORT_RECONNECT", False),
                            ("SERIPORT_COMX2", False)):
        if read_by_program(token, known) != expected:
            failures.append(f"manual page word {token}: read by program should be {expected}")
    return failures


def main(argv):
    if argv == ["--self-test"]:
        problems = self_test()
    elif len(argv) == 1:
        problems = check(Path(argv[0]))
    else:
        sys.exit(__doc__)
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
