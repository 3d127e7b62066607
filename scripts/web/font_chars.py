#!/usr/bin/env python3
"""Prints every non-ASCII character that the game's sources and assets contain, once: the
characters the browser build's subset fonts must keep (with printable ASCII)."""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
FOLDERS = ["app", "game", "adsdk", "engine", "platform", "assets"]
SUFFIXES = {".cpp", ".h", ".json", ".txt", ".xml"}

chars = set(chr(c) for c in range(0x20, 0x7F))
for folder in FOLDERS:
    for path in (ROOT / folder).rglob("*"):
        if path.suffix in SUFFIXES and path.is_file():
            chars.update(c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) >= 0x80)
sys.stdout.write("".join(sorted(chars)) + "\n")
