#!/usr/bin/env python3
"""Every list that mirrors the export table (api/export_table.h) against it.

    check_export_mirrors.py LISTING_PROGRAM SOURCE_DIR

LISTING_PROGRAM prints the table (tests/foundation/export_table_listing.cpp). The
mirrors, each with the names of the table, no more and no fewer:
  - include/TRELKMotionControlAPI.h: every declaration, with the table's parameter
    types (the compiler holds each row's shim to its declaration; this finds a
    declaration without a row);
  - api/TRELKMotionControlAPI-i686.def: the names, each the first token of a line
    of its EXPORTS (a decoration or alias after the name is not looked at here;
    the 32-bit link checks those);
  - python/trelk/library.py: PROTOTYPES with the ctypes types of the table's
    parameters, and path_of with the table's path;
  - the C# declarations in dotnet/*/Native/*.cs (for example
    dotnet/Trelk.MotionControl/Native/NativeMethods.cs), once there are any: each
    entry point (its EntryPoint, else its method name) an export of the table with
    as many parameters, every export bound itself or through its twin, and both
    context functions bound.
The by-name binding test and the shims are made from the table and need no check.
"""

import ctypes
import re
import runpy
import subprocess
import sys
import types
from pathlib import Path

failures = []


def fail(message):
    failures.append(message)


def parameter_types(parameters):
    """'(uint32_t axis, double* value)' -> ['uint32_t', 'double*']; '()' and '(void)' -> []."""
    inner = parameters.strip()[1:-1].strip()
    if inner in ("", "void"):
        return []
    types = []
    for parameter in inner.split(","):
        parameter = " ".join(parameter.split())
        match = re.fullmatch(r"(.*?)\s*\b\w+", parameter)
        if not match or not match.group(1):
            raise ValueError(f"parameter without a name: '{parameter}' in {parameters}")
        types.append(re.sub(r"\s*\*", "*", match.group(1)))
    return types


def read_table(program):
    """name -> (path, [parameter types]), in the table's order."""
    output = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in output.splitlines():
        name, path, parameters = line.split("\t")
        table[name] = (path, parameter_types(parameters))
    if len(table) < 2:
        fail(f"{program} listed {len(table)} exports")
    return table


def compare_names(mirror, table_names, mirror_names):
    missing = sorted(set(table_names) - set(mirror_names))
    extra = sorted(set(mirror_names) - set(table_names))
    if missing:
        fail(f"{mirror}: no entry for {', '.join(missing)} of the table")
    if extra:
        fail(f"{mirror}: {', '.join(extra)} not in the table")


def check_header(table, header):
    text = header.read_text()
    declared = dict(
        (name, parameter_types(parameters))
        for name, parameters in re.findall(r"TRELK_API\s+int32_t\s+TRELK_CALL\s+(\w+)\s*(\([^)]*\))\s*;", text)
    )
    everything = re.findall(r"TRELK_API\s+\w+\s+TRELK_CALL\s+(\w+)", text)
    if len(everything) != len(declared):
        fail(f"{header}: a declaration that returns something other than int32_t, or one declared twice")
    compare_names(header, table, declared)
    for name in set(table) & set(declared):
        if table[name][1] != declared[name]:
            fail(f"{header}: {name}{tuple(declared[name])}, the table has {name}{tuple(table[name][1])}")
    return len(declared)


def check_def(table, definition):
    lines = definition.read_text().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == "EXPORTS") + 1
    except StopIteration:
        fail(f"{definition}: no EXPORTS line")
        return
    names = []
    for line in lines[start:]:
        line = line.split(";", 1)[0]
        if not line.strip():
            continue
        match = re.match(r"\s*([A-Za-z_]\w*)", line)
        if not match:
            fail(f"{definition}: a line of EXPORTS that names nothing: '{line.strip()}'")
            continue
        names.append(match.group(1))
    duplicated = sorted({name for name in names if names.count(name) > 1})
    if duplicated:
        fail(f"{definition}: {', '.join(duplicated)} more than once")
    compare_names(definition, table, names)


def load_python_binding(source):
    """python/trelk/library.py on its own: it loads no library when imported."""
    path = source / "python" / "trelk" / "library.py"
    return path, types.SimpleNamespace(**runpy.run_path(str(path), run_name="trelk_library_mirror"))


def check_python(table, source):
    path, binding = load_python_binding(source)
    ctypes_of = {
        "char*": ctypes.c_char_p,
        "const char*": ctypes.c_char_p,
        "int32_t": ctypes.c_int32,
        "uint32_t": ctypes.c_uint32,
        "double": ctypes.c_double,
        "uint8_t*": ctypes.POINTER(ctypes.c_uint8),
        "int32_t*": ctypes.POINTER(ctypes.c_int32),
        "double*": ctypes.POINTER(ctypes.c_double),
        "TRELKLinkStatistics*": ctypes.POINTER(binding.LinkStatisticsStruct),
        "TRELKContext*": ctypes.c_void_p,
        "TRELKContext**": ctypes.POINTER(ctypes.c_void_p),
        "TRELKError*": ctypes.POINTER(binding.ErrorStruct),
        "TRELKEventCallback": binding.EVENT_CALLBACK,
        "void*": ctypes.c_void_p,
    }
    paths = {"Command": binding.COMMAND_PATH, "Exchange": binding.EXCHANGE_PATH, "Any": binding.NO_PATH}
    prototypes = dict(binding.PROTOTYPES)
    if len(prototypes) != len(binding.PROTOTYPES):
        fail(f"{path}: a prototype given twice")
    compare_names(f"{path} PROTOTYPES", table, prototypes)
    for name in set(table) & set(prototypes):
        table_path, types = table[name]
        unknown = [c_type for c_type in types if c_type not in ctypes_of]
        if unknown:
            fail(f"{name}: no ctypes type known here for {', '.join(unknown)} (add it to {Path(__file__).name})")
            continue
        if list(prototypes[name]) != [ctypes_of[c_type] for c_type in types]:
            fail(f"{path}: {name} bound with {list(prototypes[name])}, the table has {types}")
        if table_path in paths and binding.path_of(name) != paths[table_path]:
            fail(f"{path}: path_of({name}) is {binding.path_of(name)!r}, the table has {table_path}")


def top_level_count(parameters):
    """Parameters of a C# declaration once its attributes are taken out."""
    text = parameters
    while True:
        stripped = re.sub(r"\[[^\[\]]*\]", " ", text)
        if stripped == text:
            break
        text = stripped
    text = text.strip()
    if not text:
        return 0
    depth, count = 0, 1
    for character in text:
        depth += character in "(<"
        depth -= character in ")>"
        count += character == "," and depth == 0
    return count


def csharp_declarations(text):
    """[(entry point, parameter count)] of every extern or partial method naming an export."""
    found = []
    for match in re.finditer(r"\b(?:extern|partial)\s+[\w.<>?\[\]]+\s+(\w+)\s*\(", text):
        depth, end = 1, match.end()
        while depth and end < len(text):
            depth += text[end] == "("
            depth -= text[end] == ")"
            end += 1
        before = text[max(text.rfind(";", 0, match.start()), text.rfind("}", 0, match.start()), text.rfind("{", 0, match.start())) + 1 : match.start()]
        entry = re.search(r'EntryPoint\s*=\s*"(\w+)"', before)
        name = entry.group(1) if entry else match.group(1)
        if name.startswith("zel"):
            found.append((name, top_level_count(text[match.end() : end - 1])))
    return found


def check_csharp(table, source):
    files = sorted(source.glob("dotnet/*/Native/*.cs"))
    declared = {}
    for file in files:
        for name, count in csharp_declarations(file.read_text(encoding="utf-8-sig")):
            declared.setdefault(name, (file, count))
    if not files:
        return "no C# declarations yet (dotnet/*/Native/*.cs)"
    for name, (file, count) in sorted(declared.items()):
        if name not in table:
            fail(f"{file}: {name} is not in the table")
        elif count != len(table[name][1]):
            fail(f"{file}: {name} with {count} parameters, the table has {len(table[name][1])}")
    for name, (path, _) in table.items():
        twin = "zelx" + name[len("zel") :] if not name.startswith("zelx") else None
        if path == "-" and name not in declared:
            fail(f"C# ({', '.join(map(str, files))}): {name} is not declared")
        elif twin and twin in table and name not in declared and twin not in declared:
            fail(f"C# ({', '.join(map(str, files))}): neither {name} nor {twin} is declared")
    return f"{len(declared)} C# declarations in {len(files)} file(s)"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, source = sys.argv[1], Path(sys.argv[2])
    table = read_table(program)
    declared = check_header(table, source / "include" / "TRELKMotionControlAPI.h")
    check_def(table, source / "api" / "TRELKMotionControlAPI-i686.def")
    check_python(table, source)
    csharp = check_csharp(table, source)
    for message in failures:
        print("export mirrors:", message)
    if failures:
        print(f"export mirrors: FAILED ({len(failures)})")
        return 1
    print(f"export mirrors: {len(table)} exports in the table, as many declared ({declared}), in the i686 .def "
          f"and in the Python prototypes; {csharp}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
