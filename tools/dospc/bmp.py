"""Making and reading the BMP files the tests and the demo use."""
import struct


def colour_table():
    return [(4 * i, 8 * i, 12 * i, 0) for i in range(16)]


def make_bmp(width, height, bits, f, table=None):
    """A BMP file with rows bottom-up; padding pixels are all ones."""
    length = ((width * bits + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(b"\xff" * length)
        for x in range(width):
            c = f(x, y)
            if bits == 4:
                shift = 0 if x % 2 else 4
                row[x // 2] = (row[x // 2] & ~(0xF << shift) & 0xFF) | c << shift
            elif c:
                row[x // 8] |= 0x80 >> (x % 8)
            else:
                row[x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
        rows.append(bytes(row))
    data = b"".join(rows)
    table = b"".join(bytes(e) for e in (table or colour_table()))
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 118 + len(data), 0, 0, 118, 40, width, height, 1, bits, 0,
                         len(data), 2835, 2835, 16, 16)
    return header + table + data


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
