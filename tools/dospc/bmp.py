"""Making and reading the BMP files the tests and the demo use."""
import struct


def colour_table():
    return [(4 * i, 8 * i, 12 * i, 0) for i in range(16)]


def make_bmp(width, height, bits, f, table=None, info_size=40, top_down=False):
    """A BMP file with rows bottom-up (or top-down, with a negative height);
    padding pixels are all ones.  1, 2, 4 or 8 bits a pixel (f gives the
    index; the colour table is `table`, else 16 entries), or 24 (f gives
    0xRRGGBB; no table); an info header of 40 bytes, or of 108 (V4) or 124
    (V5) with the colour table after it."""
    length = ((width * bits + 31) // 32) * 4
    rows = []
    for y in (range(height) if top_down else range(height - 1, -1, -1)):
        row = bytearray(b"\xff" * length)
        if bits == 24:
            for x in range(width):
                row[3 * x:3 * x + 3] = f(x, y).to_bytes(3, "little")
        else:
            per_byte = 8 // bits
            for x in range(width):
                shift = 8 - bits * (x % per_byte + 1)
                mask = ((1 << bits) - 1) << shift
                row[x // per_byte] = (row[x // per_byte] & ~mask & 0xFF) | f(x, y) << shift
        rows.append(bytes(row))
    data = b"".join(rows)
    if table is None:
        table = colour_table() if bits <= 8 else []
    table = b"".join(bytes(e) for e in table)
    offset = 14 + info_size + len(table)
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits, 0, len(data),
                       2835, 2835, len(table) // 4, len(table) // 4)
    info += bytes(info_size - len(info))
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + table + data


def read_capture(data):
    """Pixel rows (top first) and colour table of a 4-bit BMP."""
    width, height = struct.unpack_from("<ii", data, 18)
    offset = struct.unpack_from("<I", data, 10)[0]
    table = [tuple(data[54 + 4 * i:58 + 4 * i]) for i in range(16)]
    length = width // 2
    rows = []
    for k in range(height):
        row = data[offset + k * length:offset + (k + 1) * length]
        pixels = []
        for b in row:
            pixels += [b >> 4, b & 15]
        rows.append(pixels)
    rows.reverse()
    return width, height, rows, table
