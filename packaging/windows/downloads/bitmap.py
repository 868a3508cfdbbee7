"""The picture on the left of the installer's welcome and finish pages (164 x 314 pixels, as
NSIS's Modern UI wants it): the program's icon on the light blue of its trace, written as a plain
24-bit BMP. Made from resources/quillorn.ico at packaging time, so that it always shows the icon
as it is, with Python's standard library alone: the same bytes on every machine."""

import struct
import zlib

from . import DownloadError

WIDTH, HEIGHT = 164, 314
BACKGROUND = (0xE9, 0xF5, 0xF9)  # the trace of the icon, #e9f5f9 in quillorn.svg
ICON_SIZE = 128  # the icon's 256-pixel image, halved
ICON_TOP = 48


def largest_png(ico):
    """The PNG data of the largest PNG-coded image in an .ico file's bytes."""
    if ico[:4] != b"\0\0\1\0":
        raise DownloadError("not an icon file")
    count = struct.unpack_from("<H", ico, 4)[0]
    best = None
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        data = ico[offset:offset + size]
        if data[:8] == b"\x89PNG\r\n\x1a\n" and (best is None or (width or 256) > best[0]):
            best = (width or 256, data)
    if best is None:
        raise DownloadError("the icon holds no PNG image")
    return best[1]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA, non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise DownloadError("not a PNG image")
    at, header, compressed = 8, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        raise DownloadError("a PNG image without its header")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise DownloadError("the icon's PNG image is not 8-bit RGBA without interlacing")
    raw = zlib.decompress(compressed)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise DownloadError("a PNG image whose data does not fit its size")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                row[x] = (row[x] + paeth(a, b, c)) & 0xFF
            elif kind != 0:
                raise DownloadError(f"a PNG row with the unknown filter {kind}")
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def halve_over(rows, background):
    """An RGBA image (rows of bytes, even width and height) halved, each pixel the mean of four,
    laid over an opaque background colour: rows of RGB tuples."""
    out = []
    for y in range(0, len(rows), 2):
        line = []
        for x in range(0, len(rows[y]), 8):
            four = [rows[y + dy][x + dx * 4:x + dx * 4 + 4] for dy in (0, 1) for dx in (0, 1)]
            alpha = sum(p[3] for p in four)  # 0 to 4 * 255
            line.append(tuple(
                (sum(p[i] * p[3] for p in four) + background[i] * (4 * 255 - alpha) + 510)
                // (4 * 255) for i in range(3)))
        out.append(line)
    return out


def write_bmp(pixels):
    """A 24-bit BMP (BITMAPINFOHEADER, no compression) of rows of RGB tuples, top row first."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # a BMP holds its bottom row first
        for r, g, b in row:
            body += bytes((b, g, r))
        body += bytes(stride - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


def wizard_bitmap(ico):
    """The welcome and finish pages' picture from an .ico file's bytes."""
    width, height, rows = decode_png(largest_png(ico))
    if (width, height) != (2 * ICON_SIZE, 2 * ICON_SIZE):
        raise DownloadError(f"the icon's largest PNG image is {width} x {height}, "
                            f"not {2 * ICON_SIZE} x {2 * ICON_SIZE}")
    icon = halve_over(rows, BACKGROUND)
    left = (WIDTH - ICON_SIZE) // 2
    pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for y, line in enumerate(icon):
        pixels[ICON_TOP + y][left:left + ICON_SIZE] = line
    return write_bmp(pixels)
