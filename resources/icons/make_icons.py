#!/usr/bin/env python3
"""Writes the client's icons as small SVG files next to this script, and the resource list.

Run it again after changing a shape: python3 resources/icons/make_icons.py
"""
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).resolve().parent
QRC = HERE.parent / "resources.qrc"

BLUE = "#165DFF"
RED = "#F53F3F"
ORANGE = "#FF7D00"
AMBER = "#FF9A2E"
GREEN = "#00B42A"
GREY = "#4E5969"
WHITE = "#FFFFFF"


def svg(body, width=24, height=24):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


def disc(colour):
    return f'<circle cx="12" cy="12" r="11" fill="{colour}"/>'


def bang(colour=WHITE, top=6, bottom=14, dot=17.5):
    return (f'<rect x="10.75" y="{top}" width="2.5" height="{bottom - top}" rx="1.25" fill="{colour}"/>'
            f'<circle cx="12" cy="{dot}" r="1.5" fill="{colour}"/>')


def cross(colour=WHITE):
    return (f'<path d="M8 8 L16 16 M16 8 L8 16" stroke="{colour}" stroke-width="2.5" '
            f'stroke-linecap="round" fill="none"/>')


def tick(colour=WHITE):
    return (f'<path d="M7 12.5 L10.5 16 L17 9" stroke="{colour}" stroke-width="2.5" '
            f'stroke-linecap="round" stroke-linejoin="round" fill="none"/>')


def info(colour=WHITE):
    return (f'<circle cx="12" cy="7" r="1.5" fill="{colour}"/>'
            f'<rect x="10.75" y="10" width="2.5" height="8" rx="1.25" fill="{colour}"/>')


def question(colour=WHITE):
    return (f'<path d="M9 9.5 A3 3 0 1 1 13.5 12 C12.5 12.6 12 13.2 12 14.5" stroke="{colour}" '
            f'stroke-width="2.3" stroke-linecap="round" fill="none"/>'
            f'<circle cx="12" cy="17.6" r="1.4" fill="{colour}"/>')


def microphone(colour):
    return (f'<rect x="9" y="3" width="6" height="11" rx="3" fill="none" stroke="{colour}" stroke-width="1.8"/>'
            f'<path d="M6 11 A6 6 0 0 0 18 11 M12 17 V21 M8.5 21 H15.5" stroke="{colour}" '
            f'stroke-width="1.8" stroke-linecap="round" fill="none"/>')


def slash(colour):
    return (f'<path d="M4 4 L20 20" stroke="{WHITE}" stroke-width="4" stroke-linecap="round"/>'
            f'<path d="M4 4 L20 20" stroke="{colour}" stroke-width="2" stroke-linecap="round"/>')


ICONS = {
    # Warning on the dark toast.
    "input_warn": svg(f'<path d="M12 2 L23 21.5 H1 Z" fill="{AMBER}" stroke="{AMBER}" stroke-width="1.5" '
                      f'stroke-linejoin="round"/>' + bang(top=8.5, bottom=15, dot=18.3)),
    "tip_warn": svg(disc(ORANGE) + bang()),
    "tip_error": svg(disc(RED) + bang()),
    "tips": svg(disc(BLUE) + info()),
    # Rows of the environment check.
    "Loading": svg(f'<circle cx="12" cy="12" r="9" fill="none" stroke="#E8F3FF" stroke-width="3"/>'
                   f'<path d="M12 3 A9 9 0 0 1 21 12" fill="none" stroke="{BLUE}" stroke-width="3" '
                   f'stroke-linecap="round"/>'),
    "Error": svg(disc(RED) + cross()),
    "Success": svg(disc(GREEN) + tick()),
    # Title icons of the prompt sheets.
    "checking_strong": svg(disc(ORANGE) + bang()),
    "checking_strong2": svg(disc(BLUE) + question()),
    "checking_strong3": svg(disc(GREEN) + tick()),
    # Microphone mute button of the device tests.
    "checkMic": svg(microphone(GREY)),
    "checkMicDisabled": svg(microphone(GREY) + slash(RED)),
    # Close control of the exam window's header.
    "window_close": svg(cross(GREY)),
    # Shown where the invigilator's video is off.
    "videooff": svg(
        '<rect width="64" height="64" rx="8" fill="#F2F3F5"/>'
        f'<rect x="12" y="22" width="28" height="20" rx="3" fill="none" stroke="{GREY}" stroke-width="3"/>'
        f'<path d="M40 29 L52 23 V41 L40 35 Z" fill="none" stroke="{GREY}" stroke-width="3" '
        f'stroke-linejoin="round"/>'
        f'<path d="M10 12 L54 52" stroke="#F2F3F5" stroke-width="7" stroke-linecap="round"/>'
        f'<path d="M10 12 L54 52" stroke="{GREY}" stroke-width="3" stroke-linecap="round"/>',
        64, 64),
    # Backdrop of the camera-stream watermark; drawn faintly under the examinee's name.
    "shuiyin": svg(
        '<rect x="1" y="1" width="238" height="83" rx="10" fill="none" stroke="#FFFFFF" stroke-width="2"/>'
        '<path d="M16 22 L30 62 L44 22" fill="none" stroke="#FFFFFF" stroke-width="6" '
        'stroke-linejoin="round" stroke-linecap="round"/>'
        '<path d="M60 70 L228 14" stroke="#FFFFFF" stroke-width="2" stroke-dasharray="6 6"/>',
        240, 85),
}


def write_resource_list():
    """Replaces the "/icons" group of the resource list and keeps every other group."""
    root = ET.parse(QRC).getroot() if QRC.exists() else ET.Element("RCC")
    for group in root.findall("qresource"):
        if group.get("prefix") == "/icons" or len(group) == 0:
            root.remove(group)
    group = ET.SubElement(root, "qresource", prefix="/icons")
    for name in sorted(ICONS):
        ET.SubElement(group, "file", alias=f"{name}.svg").text = f"icons/{name}.svg"
    ET.indent(root, space="  ")
    QRC.write_text(ET.tostring(root, encoding="unicode") + "\n", encoding="utf-8")


def main():
    for name, text in sorted(ICONS.items()):
        (HERE / f"{name}.svg").write_text(text, encoding="utf-8")
    write_resource_list()


if __name__ == "__main__":
    main()
