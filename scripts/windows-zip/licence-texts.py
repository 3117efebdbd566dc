#!/usr/bin/env python3
"""Prints the copyright and licence texts of what the Windows DLL and programs
link in statically, as Debian's copyright files on this machine state them:
the GCC run-time (libgcc, libstdc++) with its runtime library exception, the
mingw-w64 run-time and winpthreads, and pugixml.
  licence-texts.py GCC_COPYRIGHT MINGW_W64_COPYRIGHT PUGIXML_COPYRIGHT"""
import re
import sys


def between(text, first, stop):
    """The lines from the one starting with `first` up to the one starting with `stop`."""
    start = text.index("\n" + first) + 1
    end = text.index("\n" + stop, start)
    return text[start:end].rstrip() + "\n"


def gcc_runtime(text):
    # The general statement with the list of the runtime libraries, then the exception itself.
    return (between(text, "GCC is Copyright", "The libbacktrace library")
            + "\n" + between(text, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath"))


def stanzas(text):
    return [s for s in re.split(r"\n\s*\n", text) if s.strip()]


def field(stanza, name):
    match = re.search(r"^%s:[ \t]*(.*(?:\n[ \t].*)*)" % name, stanza, re.M)
    return match.group(1) if match else None


def machine_readable(text, wanted_files):
    """The stanzas of a machine-readable copyright file whose files match one of
    wanted_files (regular expressions), and the licence texts they name."""
    chosen, licences, texts = [], [], {}
    for stanza in stanzas(text):
        files = field(stanza, "Files")
        licence = field(stanza, "License")
        if files is None:
            if licence is not None and "\n" in licence:
                texts[licence.split("\n", 1)[0].strip()] = stanza
            continue
        if any(re.match(pattern, name) for name in files.split() for pattern in wanted_files):
            chosen.append(stanza)
            short = licence.split("\n", 1)[0].strip() if licence else ""
            licences += [part for part in re.split(r"\s+(?:and|or)\s+", short) if part]
    named = [texts[name] for name in dict.fromkeys(licences) if name in texts]
    return "\n\n".join(chosen + named) + "\n"


def main(gcc_path, mingw_path, pugixml_path):
    read = lambda path: open(path, encoding="utf-8").read()
    sections = [
        ("GCC run-time: libgcc, libstdc++ (" + gcc_path + ")", gcc_runtime(read(gcc_path))),
        ("mingw-w64 run-time and winpthreads (" + mingw_path + ")",
         machine_readable(read(mingw_path), [r"\*$", r"mingw-w64-crt/", r"mingw-w64-libraries/winpthreads/(?!tests)"])),
        ("pugixml (" + pugixml_path + ")", machine_readable(read(pugixml_path), [r"\*$", r"src/"])),
    ]
    for title, body in sections:
        print("=" * 78)
        print(title)
        print("=" * 78)
        print(body)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
