"""The file TESTDRV writeuntil writes: 512-byte records through DOS, record
n holding the words n*256 + i (i = 0..255), the file pointer back at the
start after each WRAP records, so that the file holds the last WRAP of
them, record n at place n mod WRAP."""
import re
import struct

WRAP = 4000
RECORD = 512


def record_count(output):
    """The count writeuntil printed."""
    return int(re.match(rb"records (\d+)\r\n$", output).group(1))


def check_records(test, data, records):
    """Every place of the file holds the last record written there, whole."""
    places = min(records, WRAP)
    test.assertEqual(len(data), RECORD * places)
    for place in range(places):
        n = place + (records - 1 - place) // WRAP * WRAP
        want = struct.pack("<256H", *((n * 256 + i) & 0xFFFF for i in range(256)))
        test.assertEqual(data[RECORD * place:RECORD * (place + 1)], want, "record %d" % n)
