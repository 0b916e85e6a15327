#!/usr/bin/env python3
"""Writes the image fuzzer's seed corpus: a few small, valid PNG, ICO, BMP and GIF files, so that the
fuzzer starts from inside each format rather than from noise. Run it again to make them anew:
    shell/tests/fuzz/make_image_corpus.py shell/tests/fuzz/corpus/image
"""
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, color_type, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def bmp_bits(width, height, rgba_rows):
    """The 32-bit BMP image data an ICO entry holds: header, pixels bottom-up as BGRA, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for i in range(0, len(row), 4) for p in (row[i + 2], row[i + 1], row[i], row[i + 3]))
                      for row in reversed(rgba_rows))
    mask_row = ((width + 31) // 32) * 4
    return header + pixels + b"\0" * mask_row * height


def ico(width, height, rgba_rows):
    image = bmp_bits(width, height, rgba_rows)
    directory = struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + directory + image


def bmp(width, height, rgb_rows):
    row_size = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes(p for i in range(0, len(row), 3) for p in (row[i + 2], row[i + 1], row[i])).ljust(row_size, b"\0")
                      for row in reversed(rgb_rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels


def gif():
    # A 2 × 2 picture with a two-colour palette; the LZW data was written by hand for this size.
    return (b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x80, 0, 0) + b"\xff\x00\x00\x00\x00\xff"
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 2, 0) + b"\x02\x02\x44\x34\x00\x3b")


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    rgba = [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 0, 10, 20, 30, 40])]
    rgb = [bytes([255, 0, 0, 0, 255, 0]), bytes([0, 0, 255, 9, 9, 9])]
    seeds = {
        "rgba_2x2.png": png(2, 2, 6, rgba),
        "rgb_2x2.png": png(2, 2, 2, rgb),
        "gray_1x1.png": png(1, 1, 0, [b"\x80"]),
        "rgba_2x2.ico": ico(2, 2, rgba),
        "rgb_2x2.bmp": bmp(2, 2, rgb),
        "two_colours_2x2.gif": gif(),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
