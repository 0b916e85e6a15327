"""The installed package, unpacked into a folder: its executable shows the page, its desktop entry
names the window class the window really carries, and its icons have the sizes their folders say.

Not collected with the other end-to-end tests: scripts/package-check builds the package, unpacks it
and runs this file with VORN_PACKAGE_ROOT set to the unpacked folder.
"""

from __future__ import annotations

import configparser
import os
import struct
from pathlib import Path

import pytest

from lifecycle import open_page

DESKTOP_ENTRY = Path("usr/share/applications/org.vorn.vorn.desktop")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


@pytest.fixture(scope="module")
def package_root() -> Path:
    value = os.environ.get("VORN_PACKAGE_ROOT")
    if not value:
        pytest.skip("VORN_PACKAGE_ROOT is not set; scripts/package-check sets it")
    return Path(value)


def desktop_entry(root: Path) -> configparser.SectionProxy:
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # Desktop entry keys are case-sensitive.
    parser.read(root / DESKTOP_ENTRY, encoding="utf-8")
    return parser["Desktop Entry"]


def png_size(path: Path) -> tuple[int, int]:
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file"
    return struct.unpack(">II", header[16:24])


def test_unpacked_program_shows_the_page_in_the_window_its_desktop_entry_names(launch,
                                                                               package_root):
    entry = desktop_entry(package_root)
    executable = package_root / "usr/bin" / entry["Exec"].split()[0]
    app = launch(executable)

    page = open_page(app)
    assert page.evaluate("location.href") == "hull://localhost/"
    shown = page.evaluate("document.getElementById('number-display')?.textContent ?? null")
    assert shown is not None and shown.isdigit(), f"the number element shows {shown!r}"

    # WM_CLASS holds the instance name and then the class, each quoted; a desktop matches
    # StartupWMClass against the class to tie the window to its entry and icon.
    instance, window_class = (part.strip().strip('"') for part in app.xprop("WM_CLASS").split(","))
    assert entry["StartupWMClass"] == window_class, (instance, window_class)


def test_icons_have_the_size_of_their_folder(package_root):
    icon_name = desktop_entry(package_root)["Icon"]
    for size in ICON_SIZES:
        icon = package_root / f"usr/share/icons/hicolor/{size}x{size}/apps/{icon_name}.png"
        assert icon.is_file(), f"the package has no {size}x{size} icon"
        assert png_size(icon) == (size, size), icon
