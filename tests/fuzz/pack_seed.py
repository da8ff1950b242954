#!/usr/bin/env python3
"""Writes an image in the packed form of the image fuzz targets (see
memory_file.h): the sectors from 16 on, with zero runs and zero tails folded.
Usage: pack_seed.py IMAGE OUTPUT [--from-sector 16]"""
import struct
import sys

SECTOR = 2048


def pack(image):
    out = bytearray()
    sectors = [image[i:i + SECTOR] for i in range(0, len(image), SECTOR)]
    zeros = 0
    for index, sector in enumerate(sectors):
        body = sector.rstrip(b"\0")
        if not body and index + 1 < len(sectors):
            zeros += 1
            continue
        while zeros:
            run = min(zeros, 0xFFFF)
            out += b"ZEROSECT" + struct.pack("<H", run)
            zeros -= run
        if len(sector) == SECTOR and len(body) < SECTOR - 10:
            out += b"SHORTSEC" + struct.pack("<H", len(body)) + body
        else:
            out += sector
    return bytes(out)


def main():
    start = 16
    if "--from-sector" in sys.argv:
        start = int(sys.argv[sys.argv.index("--from-sector") + 1])
    with open(sys.argv[1], "rb") as f:
        image = f.read()[start * SECTOR:]
    with open(sys.argv[2], "wb") as f:
        f.write(pack(image))


if __name__ == "__main__":
    main()
