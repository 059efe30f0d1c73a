#!/usr/bin/env python3
"""A program's manual page against its --help: the options the page documents (its SYNOPSIS and
OPTIONS) are those --help names, no more and no fewer; every option the page names elsewhere,
and every option of the program's own commands in its EXAMPLES, is one of them; the page has
the sections a reader looks for, and its examples use the installed samples; and the built
roff renders with no groff warning.

usage: packaging_man_page_test.py PROGRAM PAGE_SOURCE [PAGE_ROFF]
"""
import os
import re
import shutil
import subprocess
import sys

# An option at the start of a word: --by, -o, -platform; not the -8 of UTF-8 nor -JIS.
OPTION = re.compile(r"(?<![A-Za-z0-9_\-\\])(--?[A-Za-z][A-Za-z0-9-]*)")
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXAMPLES", "EXIT STATUS",
            "ENVIRONMENT", "SEE ALSO"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def sections(source):
    """The page's text by section heading (scdoc's '# NAME')."""
    found, name = {}, None
    for line in source.splitlines():
        if line.startswith("# "):
            name = line[2:].strip()
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return {k: "\n".join(v) for k, v in found.items()}


def example_commands(text):
    """The command lines of the examples: scdoc's indented lines, with their ++ continuations."""
    blocks, continued = [], False
    for line in text.splitlines():
        if continued:
            blocks[-1] += " " + line
        elif line.startswith("\t"):
            blocks.append(line)
        continued = bool(blocks) and line.endswith("++") and (continued or line.startswith("\t"))
    return blocks


def example_options(text, program):
    """The options of the program's own commands in the examples (other programs' are theirs)."""
    options = set()
    for block in example_commands(text):
        for command in re.split(r"\+\+|\||\$\(|;|&&", block):
            words = command.split()
            if words and os.path.basename(words[0]) == program:
                options |= set(OPTION.findall(" ".join(words[1:])))
    return options


def main():
    program, source_path = sys.argv[1], sys.argv[2]
    roff = sys.argv[3] if len(sys.argv) > 3 else None
    name = os.path.basename(program)
    if not os.path.exists(source_path):
        print(f"FAIL: {name} has no manual page: write {source_path}")
        return 1
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True).stdout
    in_help = set(OPTION.findall(help_text))
    if not in_help:
        fail(f"{name} --help names no option")
    with open(source_path, encoding="utf-8") as f:
        page = sections(f.read())

    missing = [s for s in SECTIONS if s not in page]
    if missing:
        fail(f"the page of {name} lacks the sections {missing}")
    documented = set(OPTION.findall(page.get("SYNOPSIS", "") + page.get("OPTIONS", "")))
    if documented - in_help:
        fail(f"the page documents options that {name} --help does not name: "
             f"{sorted(documented - in_help)}")
    if in_help - documented:
        fail(f"{name} --help names options that the page does not document: "
             f"{sorted(in_help - documented)}")
    named = set()
    for section, text in page.items():
        if section not in ("EXAMPLES", "SEE ALSO"):
            named |= set(OPTION.findall(text))
    named |= example_options(page.get("EXAMPLES", ""), name)
    if named - in_help:
        fail(f"the page of {name} names options that it does not have: "
             f"{sorted(named - in_help)}")
    if "/usr/share/velk/samples" not in page.get("EXAMPLES", ""):
        fail(f"the examples of {name} do not use the installed samples")

    if roff is not None:
        if shutil.which("groff") is None:
            print("SKIP: no groff: the rendered page was not checked")
        else:
            rendered = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-ww", "-z", roff],
                                      capture_output=True, text=True)
            if rendered.returncode != 0 or rendered.stderr:
                fail(f"groff warns about the page of {name}: {rendered.stderr.strip()}")

    print(f"{name}: {len(in_help)} options in --help and the page")
    if failures:
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
