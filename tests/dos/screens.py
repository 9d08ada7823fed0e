"""The screens TESTDRV draws and the captures VSNAP makes of them.

TESTDRV fills video memory with a pattern that is a function of the
position in the planes alone, so the expected image follows from the
geometry a test sets (mode, start address, line compare).  ImageMagick
reads each capture once more as an independent decoder.
"""
import struct
import subprocess

# Geometry of the BIOS modes: characters per line, rows, bytes per row.
MODES = {0x12: (80, 480, 80), 0x10: (80, 350, 80), 0x6A: (100, 600, 100)}

# The palette registers and 64 DAC entries the BIOS loads for 16-colour modes.
DEFAULT_ATTR = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F]


def ega_dac(i):
    return ((i >> 2 & 1) * 42 + (i >> 5 & 1) * 21, (i >> 1 & 1) * 42 + (i >> 4 & 1) * 21,
            (i & 1) * 42 + (i >> 3 & 1) * 21)


def pattern_colour(pixel):
    return ((pixel * 2654435761) & 0xFFFFFFFF) >> 28


def expected_rows(chars, rows, row_bytes, start=0, line_compare=0x3FF):
    """Screen rows top-down, each a list of colour numbers."""
    split = line_compare + 1
    image = []
    for y in range(rows):
        base = (start + y * row_bytes) if y < split else (y - split) * row_bytes
        row = []
        for x in range(chars * 8):
            offset = (base + x // 8) & 0xFFFF
            row.append(pattern_colour(offset * 8 + x % 8))
        image.append(row)
    return image


def expected_table(attr=DEFAULT_ATTR, dac=None):
    dac = dac or {}
    table = []
    for i in range(16):
        r, g, b = dac.get(attr[i], ega_dac(attr[i]))
        table.append((b * 4 & 0xFF, g * 4 & 0xFF, r * 4 & 0xFF, 0))
    return table


def decode(data):
    """(width, height, colour table, rows top-down) of a 4-bit BMP."""
    bf_type, bf_size, _, _, off_bits = struct.unpack_from("<2sIHHI", data, 0)
    _, width, height, planes, bits, compression, size_image = struct.unpack_from("<IiiHHII", data, 14)
    assert bf_type == b"BM" and bits == 4 and compression == 0 and planes == 1 and off_bits == 118
    assert bf_size == len(data) == 118 + size_image, (bf_size, len(data), size_image)
    table = [tuple(data[54 + 4 * i:58 + 4 * i]) for i in range(16)]
    stride = width // 2
    rows = []
    for k in range(height):
        line = data[118 + k * stride:118 + (k + 1) * stride]
        rows.append([n for byte in line for n in (byte >> 4, byte & 15)])
    rows.reverse()
    return width, height, table, rows


def imagemagick_pixels(path):
    """Pixels as ImageMagick reads them: a list of (r, g, b) rows, top-down."""
    text = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    identify = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = map(int, identify.stdout.split())
    assert len(text) == width * height * 3
    return [[tuple(text[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


def check_capture(test, path, mode, start=0, line_compare=0x3FF, attr=DEFAULT_ATTR, dac=None):
    """Asserts that the BMP at `path` holds TESTDRV's pattern as the
    screen of `mode` showed it, pixel for pixel and colour for colour."""
    chars, rows, row_bytes = MODES[mode]
    with open(path, "rb") as f:
        data = f.read()
    width, height, table, image = decode(data)
    test.assertEqual((width, height), (chars * 8, rows))
    test.assertEqual(table, expected_table(attr, dac))
    expected = expected_rows(chars, rows, row_bytes, start, line_compare)
    for y in range(rows):
        test.assertEqual(image[y], expected[y], "screen row %d" % y)
    # An independent decoder sees the same colours at every pixel.
    colours = [(r, g, b) for b, g, r, _ in table]
    seen = imagemagick_pixels(path)
    for y in range(rows):
        test.assertEqual(seen[y], [colours[c] for c in expected[y]], "ImageMagick, row %d" % y)
