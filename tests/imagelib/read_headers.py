"""Prints what the headers of image files say, straight from their bytes.

Usage: read_headers.py FILE...

For each file, one line: the path, a tab, and "name=number" fields separated by blanks, or nothing
for a format whose header is not read. Fields that a file does not have are left out. TGA and PNG
files are known by their extension, since the one has no signature and a damaged one of the other
may have lost its own.
"""

import struct
import sys
import zlib


def bmp(data):
    header_size = struct.unpack_from("<I", data, 14)[0]
    if header_size < 40:
        bits = struct.unpack_from("<H", data, 24)[0]
        return {"header_size": header_size, "bits": bits, "compression": 0}
    bits, compression = struct.unpack_from("<HI", data, 28)
    return {"header_size": header_size, "bits": bits, "compression": compression}


def tga(data):
    has_map, kind, first_entry, map_length, entry_bits = struct.unpack_from("<xBBHHB", data)
    depth, descriptor = struct.unpack_from("<BB", data, 16)
    return {"kind": kind, "has_map": has_map, "first_entry": first_entry,
            "map_length": map_length, "entry_bits": entry_bits, "depth": depth,
            "alpha_bits": descriptor & 15}


TIFF_TAGS = {258: "bits", 259: "compression", 262: "photometric", 274: "orientation",
             277: "samples", 284: "planar", 320: "colour_map", 339: "sample_format"}


def tiff(data):
    order = "<" if data[:2] == b"II" else ">"
    version = struct.unpack_from(order + "H", data, 2)[0]
    if version == 43:
        offset = struct.unpack_from(order + "Q", data, 8)[0]
        count_format, entry_format, entry_size = "Q", "HHQ", 20
    else:
        offset = struct.unpack_from(order + "I", data, 4)[0]
        count_format, entry_format, entry_size = "H", "HHI", 12
    count = struct.unpack_from(order + count_format, data, offset)[0]
    offset += struct.calcsize(count_format)

    fields = {"bits": 1, "samples": 1, "planar": 1, "sample_format": 1, "orientation": 1}
    sizes = {1: "B", 3: "H", 4: "I", 16: "Q"}
    for entry in range(count):
        place = offset + entry * entry_size
        tag, kind, values = struct.unpack_from(order + entry_format, data, place)
        if tag not in TIFF_TAGS or kind not in sizes:
            continue
        # The values lie in the entry itself when they fit there.
        count_size = struct.calcsize(entry_format[2])
        value_place = place + 4 + count_size
        if values * struct.calcsize(sizes[kind]) > entry_size - 4 - count_size:
            value_place = struct.unpack_from(order + entry_format[2], data, value_place)[0]
        numbers = struct.unpack_from(order + sizes[kind] * values, data, value_place)
        if tag == 320:
            # 1 when some colour of the map needs more than 8 bits.
            fields["colour_map"] = int(any(number % 257 for number in numbers))
        else:
            fields[TIFF_TAGS[tag]] = numbers[0]
    return fields


def jpeg(data):
    offset = 2
    while offset + 4 <= len(data):
        marker, length = struct.unpack_from(">xBH", data, offset)
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return {"components": data[offset + 9]}
        offset += 2 + length
    return {}


def sgi(data):
    return {"bytes_per_sample": data[3]}


def psd_layer_names(data):
    """The names in the layer records of the layer and mask section."""
    offset = 26
    for _ in ("colour mode data", "image resources"):
        offset += 4 + struct.unpack_from(">I", data, offset)[0]
    if struct.unpack_from(">I", data, offset)[0] == 0:
        return []
    offset += 8
    count = abs(struct.unpack_from(">h", data, offset)[0])
    offset += 2

    names = []
    for _ in range(count):
        channels = struct.unpack_from(">H", data, offset + 16)[0]
        offset += 18 + 6 * channels + 12
        extra = struct.unpack_from(">I", data, offset)[0]
        place = offset + 4
        for _ in ("mask", "blending ranges"):
            place += 4 + struct.unpack_from(">I", data, place)[0]
        names.append(data[place + 1 : place + 1 + data[place]].decode("latin-1"))
        offset += 4 + extra
    return names


def psd(data):
    channels, height, width, depth, mode = struct.unpack_from(">12xHIIHH", data)
    # 1 when a layer is called "Group 1".
    group = int("Group 1" in psd_layer_names(data))
    return {"channels": channels, "depth": depth, "mode": mode, "group_1": group}


def dds(data):
    height, width = struct.unpack_from("<II", data, 12)
    flags, four_cc, bits = struct.unpack_from("<I4sI", data, 80)
    red, green, blue, alpha = struct.unpack_from("<IIII", data, 92)
    caps2 = struct.unpack_from("<I", data, 112)[0]
    return {"flags": flags, "four_cc": struct.unpack("<I", four_cc)[0], "bits": bits,
            "red_mask": red, "green_mask": green, "blue_mask": blue, "alpha_mask": alpha,
            "caps2": caps2}


def exr(data):
    # The attributes are read only as far as the size that they claim.
    offset, fields = 8, {}
    while data[offset] != 0:
        end = data.index(b"\0", offset)
        name = data[offset:end]
        kind_end = data.index(b"\0", end + 1)
        size = struct.unpack_from("<I", data, kind_end + 1)[0]
        value = kind_end + 5
        if name == b"dataWindow":
            x0, y0, x1, y1 = struct.unpack_from("<iiii", data, value)
            fields["pixels"] = (x1 - x0 + 1) * (y1 - y0 + 1)
        offset = value + size
    return fields


PNG_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}


def png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return {"signature": 0}
    length, kind, width, height, depth, colour_type = struct.unpack_from(">I4sIIBB", data, 8)
    crc = struct.unpack_from(">I", data, 16 + length)[0]
    # 1 for a header chunk whose checksum holds and whose depth suits its colour type.
    valid = (kind == b"IHDR" and zlib.crc32(data[12 : 16 + length]) == crc
             and depth in PNG_DEPTHS.get(colour_type, ()))
    return {"signature": 1, "pixels": width * height, "header_valid": int(valid)}


READERS = [(b"BM", bmp), (b"II*\0", tiff), (b"MM\0*", tiff), (b"II+\0", tiff), (b"MM\0+", tiff),
           (b"\xff\xd8", jpeg), (b"\x01\xda", sgi), (b"8BPS", psd), (b"DDS ", dds),
           (b"\x76\x2f\x31\x01", exr)]


def describe(path):
    data = open(path, "rb").read()
    if path.lower().endswith(".png"):
        return png(data)
    if path.lower().endswith(".tga"):
        return tga(data)
    for signature, reader in READERS:
        if data.startswith(signature):
            return reader(data)
    return {}


def main():
    for path in sys.argv[1:]:
        try:
            fields = describe(path)
        except (struct.error, IndexError, ValueError):
            fields = {}
        print(path + "\t" + " ".join(f"{name}={value}" for name, value in fields.items()))


main()
