"""The picture on the left of the installer's welcome and finish pages (164 x 314 pixels, as
NSIS's Modern UI wants it): the program's icon, its largest image halved, on the light blue of its
trace, as a plain 24-bit BMP. ImageMagick draws it from resources/quillorn.ico at packaging time,
so that it always shows the icon as it is."""

import os
import subprocess
import tempfile

from . import DownloadError

WIDTH, HEIGHT = 164, 314
BACKGROUND = "#e9f5f9"  # the trace of the icon, in quillorn.svg
ICON_SIZE = 128  # the icon's 256-pixel image, halved
ICON_TOP = 48


def magick(*args):
    try:
        result = subprocess.run(args, capture_output=True, check=False)
    except FileNotFoundError:
        raise DownloadError(f"{args[0]} is missing (ImageMagick; scripts/setup installs it)")
    if result.returncode != 0:
        raise DownloadError(f"{args[0]} failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def wizard_bitmap(ico):
    """The welcome and finish pages' picture from an .ico file's bytes."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "icon.ico")
        with open(path, "wb") as f:
            f.write(ico)
        # Each image of the icon, "INDEX WIDTH HEIGHT" a line; the largest is drawn.
        sizes = [line.split() for line in magick(
            "identify", "-format", "%p %w %h\n", "ico:" + path).decode().splitlines()]
        index, width, height = max(sizes, key=lambda s: int(s[1]))
        if (int(width), int(height)) != (2 * ICON_SIZE, 2 * ICON_SIZE):
            raise DownloadError(f"the icon's largest image is {width} x {height}, "
                                f"not {2 * ICON_SIZE} x {2 * ICON_SIZE}")
        # Box: each pixel the mean of four, as the icon halves exactly.
        return magick(
            "convert", "-size", f"{WIDTH}x{HEIGHT}", f"xc:{BACKGROUND}",
            "(", f"ico:{path}[{index}]", "-filter", "Box", "-resize", f"{ICON_SIZE}x{ICON_SIZE}",
            ")", "-geometry", f"+{(WIDTH - ICON_SIZE) // 2}+{ICON_TOP}", "-composite",
            "-alpha", "off", "-type", "TrueColor", "BMP3:-")
