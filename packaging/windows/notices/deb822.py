"""Debian's machine-readable copyright files (deb822 paragraphs)."""

import re


def paragraphs(text):
    """The paragraphs of a deb822 text: [{field: value}]. A continuation line (one that starts
    with a blank) joins the field above it with a line break before it; comments are left out."""
    found = []
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line and not line.startswith("#"):
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        if fields:
            found.append(fields)
    return found


def field_text(value):
    """A field's continuation lines as plain text (" ." is an empty line)."""
    lines = [line.strip() for line in value.splitlines()]
    return "\n".join("" if line == "." else line for line in lines).strip()
