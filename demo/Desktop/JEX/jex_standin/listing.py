"""The ".v" listing that the stand-in encoder writes beside its input."""

import os

LISTING_SUFFIX = ".v"


def listing(source_name, analysis):
    """The text of the ".v" listing for an analysed source."""
    out = [
        f"// JEX stand-in listing of {source_name}",
        f"// {len(analysis.functions)} functions, {analysis.loops} loops, "
        f"{len(analysis.code_lines)} lines of code",
    ]
    for f in analysis.functions:
        out.append(f"// fn {f.name} lines {f.first_line}-{f.last_line} loops {f.loops}")
    for number in sorted(analysis.code_lines):
        if analysis.code_lines[number]:
            out.append(f"{number:5d}  " + " ".join(analysis.code_lines[number]))
    return "\n".join(out) + "\n"


def listing_path(source_path):
    stem, _ = os.path.splitext(source_path)
    path = stem + LISTING_SUFFIX
    if os.path.abspath(path) == os.path.abspath(source_path):
        path = source_path + LISTING_SUFFIX
    return path
