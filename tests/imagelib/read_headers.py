"""Prints what the headers of image files say, straight from their bytes.

Usage: read_headers.py FILE...

For each file, one line: the path, a tab, and "name=number" fields separated by blanks. Fields that
a file does not have are left out, and a format whose header is not read gives none. Every offset
and count is checked against the file's length: a header that its file cannot hold, or that cannot
be read for any other reason, ends with the field "unreadable=1" after the fields read before the
fault, and the reason goes to the standard error. Each file is read on its own, so that the others
keep their lines. TGA and PNG files are known by their extension, since the one has no signature
and a damaged one of the other may have lost its own.
"""

import re
import struct
import sys
import zlib


class Unreadable(Exception):
    """A header that points outside its file."""


class Bytes:
    """The bytes of a file, read only where they lie inside it."""

    def __init__(self, data):
        self.data = data

    def require(self, offset, length):
        if offset < 0 or length < 0 or offset + length > len(self.data):
            raise Unreadable(f"{length} bytes at offset {offset} of a file of {len(self.data)}")

    def unpack(self, form, offset):
        self.require(offset, struct.calcsize(form))
        return struct.unpack_from(form, self.data, offset)

    def number(self, form, offset):
        return self.unpack(form, offset)[0]

    def slice(self, offset, length):
        self.require(offset, length)
        return self.data[offset : offset + length]

    def startswith(self, prefix):
        return self.data.startswith(prefix)


def bmp(data, fields):
    header_size = data.number("<I", 14)
    if header_size < 40:
        width, height, bits = data.unpack("<HHxxH", 18)
        compression = 0
    else:
        width, height, bits, compression = data.unpack("<iixxHI", 18)
    # A negative height stores the rows from the top.
    fields.update(header_size=header_size, bits=bits, compression=compression, width=width,
                  height=abs(height))
    if header_size >= 108:
        fields.update(alpha_mask=data.number("<I", 66))


def tga(data, fields):
    has_map, kind, first_entry, map_length, entry_bits = data.unpack("<xBBHHB", 0)
    width, height, depth, descriptor = data.unpack("<HHBB", 12)
    fields.update(kind=kind, has_map=has_map, first_entry=first_entry, map_length=map_length,
                  entry_bits=entry_bits, depth=depth, alpha_bits=descriptor & 15, width=width,
                  height=height)
    # The extension area of the second version gives the alpha type.
    footer = len(data.data) - 26
    if footer >= 18 and data.slice(footer + 8, 18) == b"TRUEVISION-XFILE.\0":
        extension = data.number("<I", footer)
        if extension >= 18 and extension + 494 < footer:
            fields.update(alpha_type=data.number("B", extension + 494))


TIFF_TAGS = {256: "width", 257: "height", 258: "bits", 259: "compression", 262: "photometric",
             274: "orientation", 277: "samples", 284: "planar", 320: "colour_map",
             339: "sample_format"}
TIFF_SIZES = {1: "B", 3: "H", 4: "I", 16: "Q"}


def tiff(data, fields):
    order = "<" if data.startswith(b"II") else ">"
    version = data.number(order + "H", 2)
    if version == 43:
        offset = data.number(order + "Q", 8)
        count_format, entry_format, entry_size = "Q", "HHQ", 20
    else:
        offset = data.number(order + "I", 4)
        count_format, entry_format, entry_size = "H", "HHI", 12
    count = data.number(order + count_format, offset)
    offset += struct.calcsize(count_format)
    data.require(offset, count * entry_size)

    fields.update(bits=1, samples=1, planar=1, sample_format=1, orientation=1)
    for entry in range(count):
        place = offset + entry * entry_size
        tag, kind, values = data.unpack(order + entry_format, place)
        if tag not in TIFF_TAGS or kind not in TIFF_SIZES or values == 0:
            continue
        # The values lie in the entry itself when they fit there.
        item = TIFF_SIZES[kind]
        count_size = struct.calcsize(entry_format[2])
        value_place = place + 4 + count_size
        length = values * struct.calcsize(item)
        if length > entry_size - 4 - count_size:
            value_place = data.number(order + entry_format[2], value_place)
        data.require(value_place, length)
        if tag == 320:
            # 1 when some colour of the map needs more than 8 bits.
            numbers = struct.unpack_from(f"{order}{values}{item}", data.data, value_place)
            fields["colour_map"] = int(any(number % 257 for number in numbers))
        else:
            fields[TIFF_TAGS[tag]] = data.number(order + item, value_place)


def jpeg(data, fields):
    offset = 2
    while True:
        marker, length = data.unpack(">xBH", offset)
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width, components = data.unpack(">HHB", offset + 5)
            fields.update(components=components, width=width, height=height)
            return
        offset += 2 + length


def sgi(data, fields):
    bytes_per_sample, width, height, channels = data.unpack(">3xBxxHHH", 0)
    fields.update(bytes_per_sample=bytes_per_sample, channels=channels, width=width, height=height)


def pic(data, fields):
    if data.slice(88, 4) == b"PICT":
        fields["width"], fields["height"] = data.unpack(">HH", 92)


HDR_SIZE = re.compile(rb"[-+]([XY]) +(\d+) +[-+]([XY]) +(\d+)\r?")


def hdr(data, fields):
    # Header lines up to a blank one, then the size: the count of scanlines comes first.
    text, start = data.data, 0
    while (end := text.find(b"\n", start)) != start:
        if end < 0:
            raise Unreadable("no blank line ends the header")
        start = end + 1
    end = text.find(b"\n", start + 1)
    found = HDR_SIZE.fullmatch(text[start + 1 : end if end >= 0 else len(text)])
    if not found or found[1] == found[3]:
        raise Unreadable("no size after the header lines")
    fields.update(width=int(found[4]), height=int(found[2]))


def psd_resources(data, offset):
    """The id and the data of each image resource, in file order."""
    end = offset + 4 + data.number(">I", offset)
    place = offset + 4
    while place + 12 <= end:
        signature, identifier, name_length = data.unpack(">4sHB", place)
        if signature != b"8BIM":
            raise Unreadable(f"an image resource without its signature at {place}")
        # The name is padded to an even length, its length byte included.
        place += 6 + (name_length + 2) // 2 * 2
        length = data.number(">I", place)
        yield identifier, data.slice(place + 4, length)
        place += 4 + (length + 1) // 2 * 2


class PSDLayer:
    """What a layer record says of the tree of groups."""

    def __init__(self):
        self.name = ""
        self.section = 0  # 1 opens a group, 2 closes it.
        self.parent = None


def psd_additional_blocks(data, place, end, padding=lambda key: 1):
    """The (key, offset, length) of each block that lies before `end`; the data of a block fills
    a whole number of `padding(key)` bytes."""
    while end - place > 12:
        signature, key, length = data.unpack(">4s4sI", place)
        if signature != b"8BIM":
            return
        yield key, place + 12, length
        place += 12 + -(-length // padding(key)) * padding(key)


def psd_layer(data, offset):
    """One layer record, and where the next one begins."""
    layer = PSDLayer()
    channels = data.number(">H", offset + 16)
    offset += 18 + 6 * channels
    if data.slice(offset, 4) != b"8BIM":
        raise Unreadable(f"a layer record without its blend signature at {offset}")
    offset += 12
    end = offset + 4 + data.number(">I", offset)
    place = offset + 4
    for _ in ("mask", "blending ranges"):
        place += 4 + data.number(">I", place)
    # The byte-string name is padded to a multiple of 4, its length byte included.
    place += (data.number(">B", place) + 4) // 4 * 4

    for key, block, length in psd_additional_blocks(data, place, end):
        if key == b"luni" and length >= 4:
            units = data.number(">I", block)
            text = data.slice(block + 4, 2 * units)
            # Each unit is one code point, as the reader takes them.
            layer.name = "".join(chr(unit) for unit in struct.unpack(f">{units}H", text))
        elif key == b"lsct" and length >= 4:
            kind = data.number(">I", block)
            layer.section = {1: 1, 2: 1, 3: 2}.get(kind, layer.section)
    return layer, end


def psd_layer_info(data, offset):
    """The layer records of the block at `offset`, bottom layer first."""
    if data.number(">I", offset) == 0:
        return []
    count = abs(data.number(">h", offset + 4))
    offset += 6
    layers = []
    for _ in range(count):
        layer, offset = psd_layer(data, offset)
        layers.append(layer)
    return layers


def psd_section_padding(key):
    """The data of these blocks fills whole words, of the others whole pairs of bytes."""
    return 4 if key in (b"Lr16", b"Lr32", b"LMsk", b"Layr", b"Mt16", b"Mtrn", b"Alph") else 2


def psd_layers(data, offset):
    """The layer records of the layer and mask section; deeper files keep theirs in a block."""
    end = offset + 4 + data.number(">I", offset)
    if end == offset + 4:
        return []
    offset += 4
    layers = psd_layer_info(data, offset)
    offset += 4 + (data.number(">I", offset) + 3) // 4 * 4
    offset += 4 + data.number(">I", offset)
    for key, block, _ in psd_additional_blocks(data, offset, end, psd_section_padding):
        if key in (b"Lr16", b"Lr32"):
            layers = psd_layer_info(data, block - 4)
    return layers


def psd_top_level_groups(layers):
    """The names of the groups that lie in no other group. From the top layer down, each record
    lies in the group open above it; a group opens, and an end marker closes the innermost one."""
    parent = None
    for layer in reversed(layers):
        layer.parent = parent
        if layer.section == 1:
            parent = layer
        elif layer.section == 2 and parent:
            parent = parent.parent
    return [layer.name for layer in layers if layer.section == 1 and layer.parent is None]


def psd(data, fields):
    channels, height, width, depth, mode = data.unpack(">12xHIIHH", 0)
    offset = 26 + 4 + data.number(">I", 26)
    fields.update(channels=channels, depth=depth, mode=mode, width=width, height=height)
    for identifier, body in psd_resources(data, offset):
        # The version info says whether the merged image is real or mere filler.
        if identifier == 1057 and len(body) >= 5:
            fields["real_merged"] = body[4]

    offset += 4 + data.number(">I", offset)
    # The merged image follows the layer and mask section.
    fields["merged_compression"] = data.number(">H", offset + 4 + data.number(">I", offset))
    # 1 when a group with no parent has the unicode name "Group 1".
    fields["group_1"] = int("Group 1" in psd_top_level_groups(psd_layers(data, offset)))


def dds(data, fields):
    height, width = data.unpack("<II", 12)
    flags, four_cc, bits = data.unpack("<I4sI", 80)
    red, green, blue, alpha = data.unpack("<IIII", 92)
    caps2 = data.number("<I", 112)
    fields.update(flags=flags, four_cc=struct.unpack("<I", four_cc)[0], bits=bits, red_mask=red,
                  green_mask=green, blue_mask=blue, alpha_mask=alpha, caps2=caps2, width=width,
                  height=height)


def exr_text(data, offset):
    """The text that starts at `offset`, and the offset after its terminating zero."""
    end = data.data.find(b"\0", offset)
    if end < 0:
        raise Unreadable(f"an unterminated name at {offset}")
    return data.data[offset:end], end + 1


def exr(data, fields):
    # The attributes are read only as far as the size that they claim.
    offset = 8
    while data.number("<B", offset) != 0:
        name, offset = exr_text(data, offset)
        _, offset = exr_text(data, offset)
        size = data.number("<I", offset)
        if name == b"dataWindow":
            x0, y0, x1, y1 = data.unpack("<iiii", offset + 4)
            fields.update(width=x1 - x0 + 1, height=y1 - y0 + 1)
        offset += 4 + size


PNG_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}


def png(data, fields):
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        fields["signature"] = 0
        return
    length, kind, width, height, depth, colour_type = data.unpack(">I4sIIBB", 8)
    fields.update(signature=1, width=width, height=height)
    crc = data.number(">I", 16 + length)
    # 1 for a header chunk whose checksum holds and whose depth suits its colour type.
    valid = (kind == b"IHDR" and zlib.crc32(data.slice(12, 4 + length)) == crc
             and depth in PNG_DEPTHS.get(colour_type, ()))
    fields["header_valid"] = int(valid)


READERS = [(b"BM", bmp), (b"II*\0", tiff), (b"MM\0*", tiff), (b"II+\0", tiff), (b"MM\0+", tiff),
           (b"\xff\xd8", jpeg), (b"\x01\xda", sgi), (b"\x53\x80\xf6\x34", pic), (b"#?", hdr),
           (b"8BPS", psd), (b"DDS ", dds), (b"\x76\x2f\x31\x01", exr)]


def reader_of(path, data):
    if path.lower().endswith(".png"):
        return png
    if path.lower().endswith(".tga"):
        return tga
    for signature, reader in READERS:
        if data.startswith(signature):
            return reader
    return lambda data, fields: None


def describe(path):
    """The fields of the header, and "unreadable" after those read when it breaks off."""
    fields = {}
    try:
        with open(path, "rb") as file:
            data = Bytes(file.read())
        reader_of(path, data)(data, fields)
    except Exception as error:  # Whatever stops one file must not stop the others.
        print(f"{path}: {type(error).__name__}: {error}", file=sys.stderr)
        fields["unreadable"] = 1
    return fields


def main():
    for path in sys.argv[1:]:
        fields = describe(path)
        print(path + "\t" + " ".join(f"{name}={value}" for name, value in fields.items()))


main()
