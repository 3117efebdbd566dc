#!/usr/bin/env python3
"""Writes the Windows wheel of the trelk package with the DLL inside it, beside the
package's modules, where the package looks first: one wheel per architecture
(win_amd64 with the x64 DLL, win32 with the x86 one). A wheel is a zip with the
package, its metadata and a RECORD of every file's hash (the wheel format, PEP 427).
  python-wheel.py SOURCE_PACKAGE_DIR README VERSION PLATFORM_TAG DLL OUTPUT_DIR
Prints the wheel's path."""

import base64
import hashlib
import sys
import zipfile
from pathlib import Path

NAME = "trelk"
SUMMARY = "Python binding of the TRELK Motion Control API (ctypes over the shared library)"


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def main(package_dir, readme, version, platform_tag, dll, output_dir):
    package_dir, dll = Path(package_dir), Path(dll)
    tag = f"py3-none-{platform_tag}"
    wheel = Path(output_dir) / f"{NAME}-{version}-{tag}.whl"
    dist_info = f"{NAME}-{version}.dist-info"
    files = [(f"{NAME}/{module.name}", module.read_bytes()) for module in sorted(package_dir.glob("*.py"))]
    files.append((f"{NAME}/{dll.name}", dll.read_bytes()))
    metadata = (
        "Metadata-Version: 2.1\n"
        f"Name: {NAME}\nVersion: {version}\nSummary: {SUMMARY}\n"
        "Requires-Python: >=3.9\nLicense: Proprietary\n"
        "Classifier: Operating System :: Microsoft :: Windows\n"
        "Provides-Extra: plot\nRequires-Dist: matplotlib ; extra == \"plot\"\n"
        "Description-Content-Type: text/markdown\n\n" + Path(readme).read_text(encoding="utf-8")
    )
    files.append((f"{dist_info}/METADATA", metadata.encode()))
    # Not pure Python: the DLL is of one architecture.
    files.append((f"{dist_info}/WHEEL", f"Wheel-Version: 1.0\nGenerator: trelk-package-windows\n"
                                        f"Root-Is-Purelib: false\nTag: {tag}\n".encode()))
    files.append((f"{dist_info}/top_level.txt", f"{NAME}\n".encode()))
    record = "\n".join([record_line(name, data) for name, data in files] + [f"{dist_info}/RECORD,,", ""])
    files.append((f"{dist_info}/RECORD", record.encode()))
    with zipfile.ZipFile(wheel, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))  # the same bytes on every run
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    print(wheel)


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
