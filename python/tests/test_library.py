"""The binding's prototypes against the header, and where the library is looked for."""

import ctypes
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import trelk
from trelk import library

HEADER = Path(os.environ.get("TRELK_HEADER", Path(__file__).resolve().parents[2] / "include" / "TRELKMotionControlAPI.h"))

C_TYPES = {
    "char*": ctypes.c_char_p,
    "const char*": ctypes.c_char_p,
    "int32_t": ctypes.c_int32,
    "uint32_t": ctypes.c_uint32,
    "double": ctypes.c_double,
    "uint8_t*": ctypes.POINTER(ctypes.c_uint8),
    "int32_t*": ctypes.POINTER(ctypes.c_int32),
    "double*": ctypes.POINTER(ctypes.c_double),
    "TRELKLinkStatistics*": ctypes.POINTER(library.LinkStatisticsStruct),
    "TRELKContext*": ctypes.c_void_p,
    "TRELKContext* *": ctypes.POINTER(ctypes.c_void_p),  # TRELKContext**, as the parameter is split
}


def header_exports():
    """name -> (result type, [argument types]) from the public header's declarations."""
    text = HEADER.read_text()
    declarations = re.findall(r"TRELK_API\s+(\w+)\s+TRELK_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text)
    assert declarations, f"no export declarations found in {HEADER}"
    exports = {}
    for result, name, parameters in declarations:
        arguments = []
        for parameter in parameters.split(","):
            parameter = " ".join(parameter.split())
            if parameter in ("", "void"):
                continue
            c_type = re.sub(r"\s*\*\s*", "* ", parameter).rsplit(" ", 1)[0].strip()
            assert c_type in C_TYPES, f"{name}: no ctypes type known for '{c_type}'"
            arguments.append(C_TYPES[c_type])
        exports[name] = (result, arguments)
    return exports


def test_every_export_of_the_header_is_bound_with_its_exact_types():
    declared = header_exports()
    bound = {name: list(arguments) for name, arguments in library.PROTOTYPES}
    missing = sorted(set(declared) - set(bound))
    assert not missing, f"exports without a prototype in trelk/library.py PROTOTYPES: {missing}"
    assert not sorted(set(bound) - set(declared)), "prototypes of functions the header does not declare"
    for name, (result, arguments) in declared.items():
        assert result == "int32_t", name
        assert bound[name] == arguments, f"{name}: bound {bound[name]}, declared {arguments}"
    assert library.RESULT_TYPE is ctypes.c_int32


def test_link_statistics_struct_is_the_headers_member_for_member():
    body = re.search(r"typedef struct TRELKLinkStatistics \{(.*?)\} TRELKLinkStatistics;", HEADER.read_text(), re.S)
    assert body, "no TRELKLinkStatistics in the header"
    text = re.sub(r"/\*.*?\*/", "", body.group(1), flags=re.S)
    members = re.findall(r"(\w+)\s+(\w+)\s*;", text)
    assert [name for _, name in members] == [name for name, _ in library.LinkStatisticsStruct._fields_]
    assert all(c_type == "uint32_t" for c_type, _ in members)
    assert all(c_type is ctypes.c_uint32 for _, c_type in library.LinkStatisticsStruct._fields_)
    assert ctypes.sizeof(library.LinkStatisticsStruct) == 4 * len(members)


def test_link_statistics_offline_are_empty_and_a_short_struct_is_refused(library_path):
    api = trelk.Api(library_path)
    api.initialize()
    statistics = api.link_statistics()
    assert isinstance(statistics, trelk.LinkStatistics)
    assert statistics.status_requests_sent == 0 and statistics.passed_over == 0
    assert statistics.newest_reply_age_ms is None
    short = library.LinkStatisticsStruct()
    short.size = ctypes.sizeof(short) - 4
    with pytest.raises(trelk.InvalidArgumentError):
        api.call("zelStatusGetLinkStatistics", ctypes.byref(short))


def test_loaded_library_carries_the_prototypes(library_path):
    handle = trelk.load_library(library_path)
    for name, arguments in library.PROTOTYPES:
        function = getattr(handle, name)
        assert function.restype is ctypes.c_int32, name
        assert list(function.argtypes) == list(arguments), name
    # A wrong argument type is refused by ctypes instead of reaching the library.
    with pytest.raises(ctypes.ArgumentError):
        handle.zelCmdExecuteMove("X", 1.0, 1.0, 1.0, 4, 1)


def test_version_and_offline_calls_raise_with_their_code(library_path):
    api = trelk.Api(library_path)
    assert api.version() == "1.01"
    api.initialize()
    assert api.newest_notification() == "TRELK Motion Control API (v1.01) Initialized"
    assert api.online() is False
    with pytest.raises(trelk.OfflineError) as raised:
        api.arm()
    assert raised.value.code == trelk.ResultCode.RESULT_OFFLINE
    assert raised.value.name == "RESULT_OFFLINE"
    assert raised.value.notification == "ERROR: TRELK Arm Command Failed. TRELK is currently Offline"
    assert "RESULT_OFFLINE" in str(raised.value)
    with pytest.raises(trelk.ConfigError) as raised:
        api.download_config()
    assert raised.value.notification == "ERROR: Download Config Failed. XML Config is not loaded."
    # Status queries post nothing: the exception carries no stale notification.
    with pytest.raises(trelk.OfflineError) as raised:
        api.position(0)
    assert raised.value.notification is None


class TestLookupOrder:
    def test_explicit_path_comes_before_everything(self):
        candidates = library.candidate_paths("/opt/lib/x.so", {"TRELK_LIBRARY": "/env/y.so"}, "/pkg", "linux")
        assert candidates == [("explicit path", "/opt/lib/x.so")]

    def test_environment_variable_comes_next(self):
        candidates = library.candidate_paths(None, {"TRELK_LIBRARY": "/env/y.so"}, "/pkg", "linux")
        assert candidates == [("TRELK_LIBRARY", "/env/y.so")]

    def test_then_beside_the_package_then_the_system_loader(self):
        candidates = library.candidate_paths(None, {}, "/pkg", "linux")
        assert candidates == [
            ("beside the package", "/pkg/libTRELKMotionControlAPI.so.1"),
            ("beside the package", "/pkg/libTRELKMotionControlAPI.so"),
            ("system loader", "libTRELKMotionControlAPI.so.1"),
            ("system loader", "libTRELKMotionControlAPI.so"),
        ]

    def test_windows_name(self):
        assert library.candidate_paths(None, {}, "/pkg", "win32")[-1] == ("system loader", "TRELKMotionControlAPI.dll")

    def test_a_named_file_that_fails_is_reported_not_passed_over(self, tmp_path, library_path):
        missing = tmp_path / "absent.so"
        with pytest.raises(trelk.LibraryNotFound, match="absent.so"):
            library.load_library(missing, {"TRELK_LIBRARY": library_path})
        with pytest.raises(trelk.LibraryNotFound, match="TRELK_LIBRARY"):
            library.load_library(None, {"TRELK_LIBRARY": str(missing)}, tmp_path)

    def test_the_file_beside_the_package_is_loaded(self, tmp_path, library_path):
        (tmp_path / "libTRELKMotionControlAPI.so.1").symlink_to(Path(library_path).resolve())
        handle = library.load_library(None, {}, tmp_path)
        assert handle._name == str(tmp_path / "libTRELKMotionControlAPI.so.1")

    def test_the_system_loader_is_asked_last(self, tmp_path, library_path):
        # A fresh interpreter: the loader's search path is read when the process starts.
        environment = {key: value for key, value in os.environ.items() if key != "TRELK_LIBRARY"}
        environment["LD_LIBRARY_PATH"] = str(Path(library_path).resolve().parent)
        script = ("import sys, trelk.library as l; h = l.load_library(None, None, sys.argv[1]); "
                  "print(h._name); print(h.zelStatusIsOnline.restype.__name__)")
        output = subprocess.run([sys.executable, "-c", script, str(tmp_path)], env=environment, check=True,
                                capture_output=True, text=True).stdout.split()
        assert output == ["libTRELKMotionControlAPI.so.1", "c_int"]

    def test_nothing_found_lists_every_place_tried(self, tmp_path):
        environment = {key: value for key, value in os.environ.items() if key not in ("TRELK_LIBRARY", "LD_LIBRARY_PATH")}
        script = "import sys, trelk.library as l; l.load_library(None, {}, sys.argv[1])"
        result = subprocess.run([sys.executable, "-c", script, str(tmp_path)], env=environment,
                                capture_output=True, text=True)
        assert result.returncode != 0
        assert "LibraryNotFound" in result.stderr
        assert "beside the package" in result.stderr and "system loader" in result.stderr


def test_result_codes_are_the_headers():
    declared = dict((name, int(value)) for name, value in re.findall(r"\b(RESULT_\w+)\s*=\s*(\d+)", HEADER.read_text()))
    assert declared == {code.name: code.value for code in trelk.ResultCode}
    for code in trelk.ResultCode:
        if code != trelk.ResultCode.RESULT_OK:
            error = trelk.errors.error_for(code, "zelCmdArm")
            assert type(error) is not trelk.TrelkError, f"{code.name} has no exception class of its own"


def header_paths():
    """The header's lists of the two paths (and of the calls of neither) as sets of names
    and name prefixes."""
    text = HEADER.read_text()
    flat = " ".join(text[: text.index("#ifndef")].replace("*", " ").split())
    exchange = re.search(r"exchange path: (.*?); command path:", flat)
    command = re.search(r"command path: (.*?)\. Calls of one path", flat)
    neither = re.search(r"((?:zel\w+, )*zel\w+ and zel\w+) belong to neither path", flat)
    assert exchange and command and neither, "the header's Threads paragraph changed"

    def names(words):
        return set(re.findall(r"\bzel\w+\b(?!\.\.\.)", words)), set(re.findall(r"\b(zel\w+)\.\.\.", words))

    return {library.EXCHANGE_PATH: names(exchange.group(1)), library.COMMAND_PATH: names(command.group(1)),
            library.NO_PATH: names(neither.group(1))}


def test_every_export_keeps_to_the_path_the_header_gives_it():
    paths = header_paths()
    for twin, _ in library.PROTOTYPES:
        if twin in ("zelxAPIContextCreate", "zelxAPIContextDestroy", "zelxAPIDefaultContext"):
            continue
        # A twin keeps to the path of its export, in its own context; a function that only
        # exists with a context is on the path the header gives it by its own name.
        name = "zel" + twin[len("zelx"):] if twin.startswith("zelx") and twin not in library.CONTEXT_ONLY else twin
        assert library.path_of(twin) == library.path_of(name), twin
        named = [path for path, (names, _) in paths.items() if name in names]
        # "every zelStatus... function" on one path, "every other zelCmd... function" on the other:
        # a name the exchange path names is not among the other ones.
        prefixed = [path for path, (_, prefixes) in paths.items() if any(name.startswith(p) for p in prefixes)]
        assert len(named) + len(prefixed) >= 1, f"{name} is on no path of the header"
        assert len(named) <= 1, f"{name} is on two paths of the header"
        expected = named[0] if named else prefixed[0]
        assert library.path_of(name) == expected, name


@pytest.mark.parametrize("posted, expected", [
    (["ERROR: Connection has timed out.", "TRELK is offline"], "ERROR: Connection has timed out."),
    # A refused firmware closes the link first, then says why.
    (["TRELK is offline", "ERROR: TRELK Firmware Version Mismatch"], "ERROR: TRELK Firmware Version Mismatch"),
    (["ERROR: ESTOP Switch Triggered", "ERROR: Limit Switch Low Triggered for Motor 0"],
     "ERROR: ESTOP Switch Triggered"),
    (["Starting motion (ID: 3)"], "Starting motion (ID: 3)"),
    ([], None),
])
def test_the_reason_of_a_failure_is_its_first_error(posted, expected):
    assert trelk.api.reason(posted) == expected
