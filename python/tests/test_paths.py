"""Configuration files whose path holds characters beyond ASCII, loaded through the
binding: the path reaches the library as it reads it, whatever its characters."""

import os
import shutil

import pytest

import trelk

NAMES = [
    "Zoë",             # in the Western code pages
    "Łódź",            # Central European
    "Жуков",           # Cyrillic
    "日本語のフォルダ",  # beyond every single-byte code page
    "emoji 🙂",        # beyond the basic plane
    "a b'c",           # ASCII, for comparison
]


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("kind", [str, os.fsencode, lambda path: __import__("pathlib").Path(path)],
                         ids=["str", "bytes", "Path"])
def test_a_configuration_under_any_name_loads(tmp_path, library_path, config_path, name, kind):
    folder = tmp_path / name
    folder.mkdir()
    target = folder / "trelkConfig.xml"
    shutil.copyfile(config_path, target)
    api = trelk.Api(library_path)
    api.initialize()
    api.load_config(kind(str(target)))
    assert api.newest_notification() == f"XML Configuration Loaded ({target})"


def test_a_missing_file_under_such_a_name_is_named_in_the_error(tmp_path, library_path):
    api = trelk.Api(library_path)
    missing = tmp_path / "Zoë" / "trelkConfig.xml"
    with pytest.raises(trelk.ConfigError) as raised:
        api.load_config(missing)
    assert f"'{missing}'" in raised.value.notification
