"""Writes seed inputs for the VUEX fuzz target into the given folder."""
import os
import struct
import sys


def bmp(width, height, bits, rows=None, size=None, offset=118):
    length = ((width * bits + 31) // 32) * 4
    stored = height if rows is None else rows
    data = bytes((i * 37 + 11) & 0xFF for i in range(length * max(stored, 0)))
    table = bytes(c for i in range(16) for c in (4 * i, 8 * i, 12 * i, 0))
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", size if size is not None else 118 + len(data), 0, 0, offset,
                         40, width, height, 1, bits, 0, len(data), 2835, 2835, 16, 16)
    return header + table + data


def main(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "capture_16x8": bmp(16, 8, 4),
        "odd_10x3": bmp(10, 3, 4),
        "mono_16x4": bmp(16, 4, 1),
        "wide_643x2": bmp(643, 2, 4),
        "big_1024x768_short": bmp(1024, 768, 4, rows=2),
        "mono_800x600_short": bmp(800, 600, 1, rows=3),
        "top_down": bmp(16, -8, 4, rows=8),
        "header_only": bmp(640, 480, 4, rows=0, size=118),
        "zero_bits": bmp(32, 4, 0, rows=0, size=58),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
