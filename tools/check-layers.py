#!/usr/bin/env python3
"""Checks the include graph against the layers: the app over the toolkit, the
toolkit knowing no app and no platform, each library reaching only the
libraries below it, so the link graph stays a tree; and no platform holding
a stand-in for a toolkit file.

Usage: check-layers.py <source root>. Prints each include that crosses a
layer the wrong way and exits 1 if there is any."""
import pathlib
import re
import sys

# Each folder and the folders it may include besides itself. A folder not
# named here belongs to the nearest named folder above it.
BELOW = {
    "toolkit/foundation": [],
    "toolkit/render": ["toolkit/foundation"],
    "toolkit/media": ["toolkit/foundation"],
    "toolkit/ui": ["toolkit/render", "toolkit/foundation"],
    "toolkit/controls": ["toolkit/ui", "toolkit/render", "toolkit/foundation"],
    "toolkit/lists": ["toolkit/controls", "toolkit/ui", "toolkit/render", "toolkit/foundation"],
    "toolkit/services": ["toolkit/controls", "toolkit/ui", "toolkit/render", "toolkit/foundation"],
    "toolkit/web": ["toolkit/lists", "toolkit/controls", "toolkit/ui", "toolkit/render",
                    "toolkit/foundation"],
    # The platform contract, over every part of the toolkit.
    "toolkit": ["toolkit/foundation", "toolkit/render", "toolkit/media", "toolkit/ui",
                "toolkit/controls", "toolkit/lists", "toolkit/services", "toolkit/web"],
    "audio": ["toolkit"],
    "VexaKit": ["toolkit"],
    "app": ["audio", "toolkit"],
    "classic": ["app", "audio", "toolkit"],
    "games": ["classic", "app", "audio", "toolkit"],
    "settings": ["classic", "app", "audio", "VexaKit", "toolkit"],
    "Shared": ["settings", "classic", "app", "audio", "VexaKit", "toolkit"],
    "app/home": ["Shared", "settings", "games", "classic", "app", "audio", "VexaKit", "toolkit"],
    # A platform implements the toolkit's contract and starts the app.
    "platform": ["toolkit"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    """The nearest named folder holding path, or None outside the layers."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in BELOW:
            return candidate
    return None


def within(folder, allowed):
    return folder == allowed or folder.startswith(allowed + "/")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        rel = source.relative_to(root).as_posix()
        if rel.startswith("VexaKit/"):
            rel = "VexaKit/" + source.name
        here = folder_of(rel)
        if here is None:
            continue
        for target in INCLUDE.findall(source.read_text(errors="replace")):
            if target.startswith("VexaKit/"):
                target = "VexaKit/" + pathlib.PurePosixPath(target).name
            there = folder_of(target)
            if there is None or there == here:
                continue
            if not any(within(there, allowed) for allowed in BELOW[here]):
                faults.append(f"{source.relative_to(root)}: includes {target} ({here} may not "
                              f"reach {there})")
    # A platform gives its pieces through the contract (toolkit/Platform.h),
    # never by a file standing in for one of the toolkit's.
    for stand_in in sorted((root / "platform").glob("**/toolkit")):
        faults.append(f"{stand_in.relative_to(root)}: a platform's copy of toolkit paths")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
