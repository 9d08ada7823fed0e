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


# 256-colour and text screens (TESTDRV pattern256, modex, dacramp,
# textpattern, fonts: tools/dos/driver_screen_kinds.cpp).

def colour256(v):
    return ((v * 2654435761) & 0xFFFFFFFF) >> 24


def dac_ramp(i):
    return ((i * 5) & 63, (i * 3 + 17) & 63, (255 - i) >> 2)


def text_cell(i):
    """(code, attribute) of text cell i."""
    return (i * 37 + (i >> 7)) & 0xFF, (i * 101 + (i >> 5) * 7 + 0x30) & 0xFF


def expected_mode13():
    return [[colour256(y * 320 + x) for x in range(320)] for y in range(200)]


def expected_mode_x(start, rows=240):
    return [[colour256(((start + y * 80 + x // 4) & 0xFFFF) * 4 + (x & 3)) for x in range(320)] for y in range(rows)]


def read_fonts(data):
    """The BIOS's fonts as TESTDRV fontdump wrote them: {height: 256 glyphs
    of `height` rows}."""
    fonts, at = {}, 0
    for height, count in ((16, 256), (14, 256), (8, 256)):
        fonts[height] = [list(data[at + c * height:at + (c + 1) * height]) for c in range(count)]
        at += height * count
    assert at == len(data), (at, len(data))
    return fonts


def second_font(fonts):
    """Font block 1 as TESTDRV fonts loads it: the 8x14 glyphs over the 8x16 ones."""
    return [glyph + tall[14:] for glyph, tall in zip(fonts[14], fonts[16])]


def expected_text(block0, block1=None, chars=80, rows=25, height=16, dots=9, start=0, mode_control=0x0C):
    """Screen rows of a text screen of TESTDRV textpattern's cells: each
    glyph row from block 0, or from block 1 for attribute bit 3; the ninth
    dot repeats the eighth for C0h-DFh with line graphics (mode control
    bit 2); bit 7 of the attribute is background unless it blinks (bit 3,
    drawn in its visible phase)."""
    image = []
    for y in range(rows * height):
        line = y % height
        row = []
        for col in range(chars):
            code, attribute = text_cell((start + (y // height) * chars + col) & 0xFFFF)
            font = block1 if block1 is not None and attribute & 8 else block0
            glyph = font[code][line] if line < len(font[code]) else 0
            background = (attribute >> 4) & (7 if mode_control & 8 else 15)
            bits = [glyph >> (7 - k) & 1 for k in range(8)]
            if dots == 9:
                bits.append(glyph & 1 if mode_control & 4 and 0xC0 <= code <= 0xDF else 0)
            row.extend(attribute & 15 if bit else background for bit in bits)
        image.append(row)
    return image


def decode_any(data):
    """(width, height, bits, colour table, rows top-down) of a 4- or 8-bit BMP."""
    bf_type, bf_size, _, _, off_bits = struct.unpack_from("<2sIHHI", data, 0)
    _, width, height, planes, bits, compression, size_image = struct.unpack_from("<IiiHHII", data, 14)
    colours = struct.unpack_from("<I", data, 46)[0]
    assert bf_type == b"BM" and bits in (4, 8) and compression == 0 and planes == 1
    assert colours == 1 << bits and off_bits == 54 + 4 * colours
    stride = (width * bits + 31) // 32 * 4
    assert bf_size == len(data) == off_bits + size_image == off_bits + stride * height, (bf_size, len(data))
    table = [tuple(data[54 + 4 * i:58 + 4 * i]) for i in range(colours)]
    rows = []
    for k in range(height):
        line = data[off_bits + k * stride:off_bits + (k + 1) * stride]
        if bits == 8:
            rows.append(list(line[:width]))
        else:
            rows.append([n for byte in line for n in (byte >> 4, byte & 15)][:width])
    rows.reverse()
    return width, height, bits, table, rows


def check_picture(test, path, expected, bits, dac):
    """Asserts that the BMP at `path` holds `expected` (rows of colour
    numbers) with the colour table of `dac` (a function of the number),
    pixel for pixel, and that ImageMagick sees the same colours."""
    with open(path, "rb") as f:
        width, height, got_bits, table, image = decode_any(f.read())
    test.assertEqual((width, height, got_bits), (len(expected[0]), len(expected), bits))
    test.assertEqual(table, [(b * 4 & 0xFF, g * 4 & 0xFF, r * 4 & 0xFF, 0) for r, g, b in map(dac, range(len(table)))])
    wrong = [y for y in range(height) if image[y] != expected[y]]
    test.assertEqual(wrong[:5], [], "screen rows that differ (of %d)" % len(wrong))
    colours = [(r, g, b) for b, g, r, _ in table]
    seen = imagemagick_pixels(path)
    wrong = [y for y in range(height) if seen[y] != [colours[c] for c in expected[y]]]
    test.assertEqual(wrong[:5], [], "ImageMagick: screen rows that differ (of %d)" % len(wrong))


def text_dac(i):
    """The colour of palette register i in the BIOS's 16-colour default."""
    return ega_dac(DEFAULT_ATTR[i])
