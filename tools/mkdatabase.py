#!/usr/bin/env python3
"""Writes the game database (zenthorix.dat) from two public lists of 7800 dumps.

MAME's software list names the board of every dump (by SHA-1); the No-Intro list
gives the MD5 of each headerless dump, which is the cartridge digest the program
looks up. Dumps are joined by SHA-1; the Activision titles, whose bank order the two
lists store differently, are joined by title instead.

    tools/mkdatabase.py [SOFTLIST.xml] [NOINTRO.dat] > assets/zenthorix.dat

Run by hand when either list changes; the output is committed and the program
never needs the lists.
"""
import re
import sys
import xml.etree.ElementTree as ET

SOFTLIST = "/usr/share/games/mame/hash/a7800.xml"
NOINTRO = "/work/shared/reference/nointro-atari-7800.dat"

# Board type numbers, as the cartridge loader reads them.
LINEAR, SUPERGAME, EXTRA_ROM, SG_RAM, SG_BANK6, ABSOLUTE, ACTIVISION = range(7)
MIRROR_RAM = 8
POKEY_AT_4000, POKEY_AT_0450 = 0x01, 0x02

# Software-list slot -> (type, POKEY placement). A plain SuperGame board shows its
# second-to-last bank at 0x4000 (bank 6 of a 128K board), hence type 4.
SLOTS = {
    "a78_rom": (LINEAR, 0),
    "a78_pokey": (LINEAR, POKEY_AT_4000),
    "a78_sg": (SG_BANK6, 0),
    "a78_sg_pokey": (SUPERGAME, POKEY_AT_4000),
    "a78_sg_ram": (SG_RAM, 0),
    "a78_sg9": (EXTRA_ROM, 0),
    "a78_p450_ta": (EXTRA_ROM, POKEY_AT_0450),
    "a78_mram": (MIRROR_RAM, 0),
    "a78_act": (ACTIVISION, 0),
    "a78_abs": (ABSOLUTE, 0),
}

# Controller codes; a light gun plugs into port 1.
JOYSTICK, LIGHT_GUN = 1, 2
PAL = 1


def nointro_bins(path):
    """(name, md5, sha1) of every headerless dump of the No-Intro list."""
    pattern = re.compile(r'rom \( name "([^"]*)" size \d+ crc \w+ md5 (\w+) sha1 (\w+)')
    with open(path, encoding="utf-8") as f:
        for m in pattern.finditer(f.read()):
            if m.group(1).endswith(".bin"):
                yield m.group(1)[:-4], m.group(2).lower(), m.group(3).lower()


def title_key(text):
    """A title without its tags, with the TV standard the tags give."""
    standard = "PAL" if re.search(r"\((PAL|Europe)[^)]*\)", text) else "NTSC"
    bare = re.sub(r"\s*\([^)]*\)", "", text).strip().lower()
    return bare, standard


def records(softlist, nointro):
    by_sha1 = {}
    by_title = {}
    for name, md5, sha1 in nointro_bins(nointro):
        by_sha1[sha1] = md5
        by_title.setdefault(title_key(name), md5)
    out = []
    for sw in ET.parse(softlist).getroot().iter("software"):
        part = sw.find("part")
        slot = part.find("feature[@name='slot']") if part is not None else None
        if slot is None or slot.get("value") not in SLOTS:
            continue
        roms = part.findall("dataarea/rom")
        if len(roms) != 1:
            continue
        kind, pokey = SLOTS[slot.get("value")]
        description = sw.findtext("description")
        if kind == ACTIVISION:
            md5 = by_title.get(title_key(description))
        else:
            md5 = by_sha1.get(roms[0].get("sha1", "").lower())
        if md5 is None:
            continue
        compat = sw.find("sharedfeat[@name='compatibility']")
        region = PAL if compat is not None and compat.get("value") == "PAL" else 0
        gun = part.find("feature[@name='peripheral']")
        controller = LIGHT_GUN if gun is not None and gun.get("value") == "lightgun" else JOYSTICK
        # The reader takes a value after the last '=': keep titles free of it.
        title = description.replace("=", "-")
        out.append((md5, title, kind, pokey, controller, region))
    return out


def main(argv):
    softlist = argv[1] if len(argv) > 1 else SOFTLIST
    nointro = argv[2] if len(argv) > 2 else NOINTRO
    rows = records(softlist, nointro)
    w = sys.stdout.write
    w("# Zenthorix game database: %d records, written by tools/mkdatabase.py.\n" % len(rows))
    w("# type: 0 linear, 1 SuperGame, 2 SuperGame + ROM at 0x4000, 3 + RAM at 0x4000,\n")
    w("# 4 + second-to-last bank at 0x4000, 5 Absolute, 6 Activision, 8 mirror RAM.\n")
    w("# pokey: where the POKEYs sit (1 0x4000, 2 0x0450). region: 1 PAL.\n")
    seen = set()
    for md5, title, kind, pokey, controller, region in rows:
        if md5 in seen:
            continue
        seen.add(md5)
        w("[%s]\n" % md5)
        w("title=%s\n" % title)
        w("type=%d\n" % kind)
        w("pokey=%d\n" % pokey)
        w("controller1=%d\n" % controller)
        w("controller2=%d\n" % JOYSTICK)
        w("region=%d\n" % region)
        w("flags=0\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
