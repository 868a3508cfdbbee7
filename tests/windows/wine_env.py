"""The settings every Wine process of the tests starts with, besides its own WINEPREFIX: read from
cmake/wine.env, where the build and scripts/test read them too."""

import os

WINE_ENV_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "cmake", "wine.env")


def wine_settings(path=WINE_ENV_FILE):
    """The file's VAR=value lines as a dict; comments and blank lines are left out."""
    settings = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, sep, value = line.partition("=")
            if not sep or not name:
                raise ValueError(f"{path}: not VAR=value: {line!r}")
            settings[name] = value
    return settings
