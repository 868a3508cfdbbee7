"""The link time a PE file (.exe, .dll) carries in its COFF header."""

import struct

from . import DownloadError


def link_time(data):
    """The COFF header's TimeDateStamp of a PE file's bytes (0: none)."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise DownloadError("no MZ header")
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if offset + 12 > len(data) or data[offset:offset + 4] != b"PE\0\0":
        raise DownloadError("no PE header")
    # Signature (4 bytes), then Machine (2), NumberOfSections (2), TimeDateStamp (4).
    return struct.unpack_from("<I", data, offset + 8)[0]


# The MZ and PE headers lie within a PE file's first page.
HEADER_BYTES = 4096


def link_time_of(path):
    """The link time of the PE file at `path`, read from its headers alone."""
    with open(path, "rb") as f:
        return link_time(f.read(HEADER_BYTES))


def clear_link_time(path):
    """Sets the link time of a PE file to 0 in place."""
    with open(path, "r+b") as f:
        data = f.read(HEADER_BYTES)
        link_time(data)  # a PE file whose header lies within what was read
        f.seek(struct.unpack_from("<I", data, 0x3C)[0] + 8)
        f.write(bytes(4))
