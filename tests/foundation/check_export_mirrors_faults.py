#!/usr/bin/env python3
"""The mirror check (check_export_mirrors.py) fails on each fault a hand-kept
mirror can have, and passes a .def whose lines carry aliases after the name and a
C# file that binds the twins only.

    check_export_mirrors_faults.py LISTING_PROGRAM SOURCE_DIR
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check_export_mirrors.py"
MIRRORS = ("include/TRELKMotionControlAPI.h", "api/TRELKMotionControlAPI-i686.def", "python/trelk/library.py")

CSHARP = "dotnet/Trelk.MotionControl/Native/NativeMethods.cs"


def csharp_of_twins(program, drop=None, extra_parameter=None):
    """A C# file that binds the context functions and every twin, as a wrapper over contexts would."""
    lines = subprocess.run([program], check=True, capture_output=True, text=True).stdout.splitlines()
    body = []
    for line in lines:
        name, path, parameters = line.split("\t")
        if name == drop or not name.startswith("zelx"):
            continue
        count = 0 if parameters == "()" else parameters.count(",") + 1
        arguments = [f"[MarshalAs(UnmanagedType.I4)] int a{i}" for i in range(count)]
        if name == extra_parameter:
            arguments.append("int surplus")
        body.append(f'    [DllImport(Library, EntryPoint = "{name}")]\n'
                    f"    internal static extern int {name}Native({', '.join(arguments)});")
    return ("using System.Runtime.InteropServices;\ninternal static partial class NativeMethods\n{\n"
            '    private const string Library = "TRELKMotionControlAPI";\n' + "\n".join(body) + "\n}\n")


CASES = [
    # (what, file, change (text -> text), fails)
    ("a declaration without a row", MIRRORS[0],
     lambda text: text.replace("#ifdef __cplusplus\n}", "TRELK_API int32_t TRELK_CALL zelCmdWarp(int32_t speed);\n#ifdef __cplusplus\n}"),
     True),
    ("a declaration whose types differ from the row", MIRRORS[0],
     lambda text: text.replace("zelCmdArm(int32_t armParameter)", "zelCmdArm(uint32_t armParameter)"), True),
    ("a .def without a line", MIRRORS[1], lambda text: text.replace("    zelxCmdArm@8\n", ""), True),
    ("a .def line of a name not in the table", MIRRORS[1],
     lambda text: text.replace("    zelCmdArm@4\n", "    zelCmdArm@4\n    zelCmdWarp@4\n"), True),
    ("a .def with a decorated alias after each name", MIRRORS[1],
     lambda text: text.replace("    zelCmdArm@4\n", "    zelCmdArm = zelCmdArm@4 @11\n"), False),
    ("a Python prototype with a wrong type", MIRRORS[2],
     lambda text: text.replace('("zelCmdArm", (_i32,))', '("zelCmdArm", (_u32,))'), True),
    ("a Python prototype missing", MIRRORS[2], lambda text: text.replace('    ("zelCmdDisarm", ()),\n', ""), True),
    ("an export on the wrong path in Python", MIRRORS[2],
     lambda text: text.replace('("zelCmdDataExchange", "zelCmdSetDigitalOutput")', '("zelCmdDataExchange",)'), True),
]


def run_check(program, source):
    return subprocess.run([sys.executable, str(CHECK), program, str(source)], capture_output=True, text=True)


def tree_with(source, scratch, relative=None, change=None, extra=None):
    tree = Path(tempfile.mkdtemp(dir=scratch))
    for mirror in MIRRORS:
        (tree / mirror).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source / mirror, tree / mirror)
    if relative:
        path = tree / relative
        changed = change(path.read_text())
        assert changed != path.read_text(), f"the change of {relative} found nothing to change"
        path.write_text(changed)
    for relative_path, text in (extra or {}).items():
        (tree / relative_path).parent.mkdir(parents=True, exist_ok=True)
        (tree / relative_path).write_text(text)
    return tree


def main():
    program, source = sys.argv[1], Path(sys.argv[2])
    wrong = []
    with tempfile.TemporaryDirectory() as scratch:
        cases = [(what, tree_with(source, scratch, relative, change), fails) for what, relative, change, fails in CASES]
        cases += [
            ("the mirrors as they stand", tree_with(source, scratch), False),
            ("C# binding the twins only", tree_with(source, scratch, extra={CSHARP: csharp_of_twins(program)}), False),
            ("C# missing a twin", tree_with(source, scratch, extra={CSHARP: csharp_of_twins(program, drop="zelxCmdArm")}), True),
            ("C# missing a context function",
             tree_with(source, scratch, extra={CSHARP: csharp_of_twins(program, drop="zelxAPIContextCreate")}), True),
            ("C# with a parameter too many",
             tree_with(source, scratch, extra={CSHARP: csharp_of_twins(program, extra_parameter="zelxCmdArm")}), True),
        ]
        for what, tree, fails in cases:
            result = run_check(program, tree)
            print(f"{'fails ' if result.returncode else 'passes'}  {what}: {result.stdout.strip().splitlines()[-1]}")
            if (result.returncode != 0) != fails:
                wrong.append(what)
    if wrong:
        print("the mirror check judged wrongly:", "; ".join(wrong))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
