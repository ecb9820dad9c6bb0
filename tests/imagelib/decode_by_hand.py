"""Decodes the few image files that no program here reads right, straight from their bytes.

Usage: decode_by_hand.py IN OUT

OUT receives float32 RGBA, little-endian, row by row from the top: Softimage PIC files of plain
and run-length packets, DDS files of premultiplied DXT2 or DXT4 blocks or of alpha alone, each by
its first surface, and the merged image of PSD files as stored, opaque. Anything else is refused,
so that a file is never judged by a guess. Exit status 3 says that the runs of a PIC file do not
fit its rows, so that a reader must refuse it.
"""

import struct
import sys


class UnsoundRuns(Exception):
    """Run-length data that does not fit the rows that it claims to fill."""


def pic_blocks(data, offset, kind, channels, width):
    """The (count, values) blocks of one packet's row, a run's values repeated for each pixel."""
    blocks, left = [], width
    while left > 0:
        if kind == 0:
            count, repeated = left, False
        elif kind == 1:
            count, repeated = data[offset], True
            offset += 1
        else:
            count = data[offset]
            offset += 1
            repeated = count >= 128
            if count == 128:
                count = struct.unpack_from(">H", data, offset)[0]
                offset += 2
            elif repeated:
                count -= 127
            else:
                count += 1
        if count == 0 or count > left:
            raise UnsoundRuns
        size = channels * (1 if repeated else count)
        if offset + size > len(data):
            raise ValueError("the file ends inside a row")
        values = data[offset : offset + size]
        blocks.append((count, values * count if repeated else values))
        offset += size
        left -= count
    return offset, blocks


def decode_pic(data):
    width, height = struct.unpack_from(">HH", data, 92)
    packets, offset, chained = [], 104, True
    while chained:
        chained, size, kind, mask = data[offset : offset + 4]
        offset += 4
        if size != 8 or kind > 2:
            raise ValueError("only plain and run-length packets of 8-bit channels are decoded")
        packets.append(([i for i, bit in enumerate((0x80, 0x40, 0x20, 0x10)) if mask & bit], kind))

    has_alpha = any(3 in channels for channels, _ in packets)
    pixels = []
    for _ in range(height):
        row = [[0.0, 0.0, 0.0, 0.0 if has_alpha else 1.0] for _ in range(width)]
        for channels, kind in packets:
            offset, blocks = pic_blocks(data, offset, kind, len(channels), width)
            values = b"".join(block for _, block in blocks)
            for x, pixel in enumerate(row):
                for i, channel in enumerate(channels):
                    pixel[channel] = values[x * len(channels) + i] / 255
        pixels += row
    return width, height, pixels


def expand565(word):
    return [(word >> 11) / 31, (word >> 5 & 63) / 63, (word & 31) / 31]


def colour_block(block):
    first, second, indices = struct.unpack_from("<HHI", block)
    ends = [expand565(first), expand565(second)]
    thirds = [[(2 * a + b) / 3 for a, b in zip(*ends)], [(a + 2 * b) / 3 for a, b in zip(*ends)]]
    palette = ends + thirds
    return [palette[indices >> 2 * i & 3] for i in range(16)]


def explicit_alpha(block):
    values = int.from_bytes(block[:8], "little")
    return [(values >> 4 * i & 15) / 15 for i in range(16)]


def interpolated_alpha(block):
    first, second = block[0] / 255, block[1] / 255
    if block[0] > block[1]:
        palette = [first, second] + [((7 - i) * first + i * second) / 7 for i in range(1, 7)]
    else:
        fifths = [((5 - i) * first + i * second) / 5 for i in range(1, 5)]
        palette = [first, second] + fifths + [0.0, 1.0]
    indices = int.from_bytes(block[2:8], "little")
    return [palette[indices >> 3 * i & 7] for i in range(16)]


def decode_dds(data):
    height, width = struct.unpack_from("<II", data, 12)
    flags, four_cc, bits = struct.unpack_from("<I4sI", data, 80)
    alpha_mask = struct.unpack_from("<I", data, 104)[0]
    offset = 128

    if flags == 0x2 and bits == 8 and alpha_mask == 0xFF:
        pixels = [[0.0, 0.0, 0.0, value / 255] for value in data[offset : offset + width * height]]
        return width, height, pixels

    alphas = {b"DXT2": explicit_alpha, b"DXT4": interpolated_alpha}
    if not flags & 0x4 or four_cc not in alphas:
        raise ValueError("only DXT2, DXT4 and alpha alone are decoded")

    pixels = [None] * (width * height)
    for top in range(0, height, 4):
        for left in range(0, width, 4):
            block = data[offset : offset + 16]
            offset += 16
            colours, alpha = colour_block(block[8:]), alphas[four_cc](block)
            for i in range(16):
                x, y = left + i % 4, top + i // 4
                if x < width and y < height:
                    # Premultiplied: the colour is divided back out where there is coverage.
                    a = alpha[i]
                    rgb = [c / a for c in colours[i]] if a > 0.000001 else colours[i]
                    pixels[y * width + x] = rgb + [a]
    return width, height, pixels


def unpack_bits(data, offset, length):
    """One row of PackBits data: a count byte n, then n + 1 bytes, or one byte 1 - n times."""
    row, end = bytearray(), offset + length
    while offset < end:
        count = data[offset]
        offset += 1
        if count < 128:
            row += data[offset : offset + count + 1]
            offset += count + 1
        elif count > 128:
            row += data[offset : offset + 1] * (257 - count)
            offset += 1
    return row


def psd_samples(row, depth):
    """The samples of one row of a merged channel, from 0 to 1; floats are clamped."""
    if depth == 8:
        return [value / 255 for value in row]
    if depth == 16:
        return [value / 65535 for value in struct.unpack(f">{len(row) // 2}H", row)]
    if depth == 32:
        return [min(max(value, 0.0), 1.0) for value in struct.unpack(f">{len(row) // 4}f", row)]
    raise ValueError("only 8, 16 and 32 bits are decoded")


def psd_bits(row, width):
    """One row of a bitmap: a set bit is black."""
    return [0.0 if row[x // 8] & 0x80 >> x % 8 else 1.0 for x in range(width)]


def psd_rows(data, offset, count, all_rows, row_bytes):
    """The first `count` of the `all_rows` rows of the merged image data at `offset`, raw or
    PackBits."""
    compression = struct.unpack_from(">H", data, offset)[0]
    offset += 2
    if compression == 0:
        rows = [data[offset + i * row_bytes : offset + (i + 1) * row_bytes] for i in range(count)]
    elif compression == 1:
        # A byte count for every row of every channel comes first.
        lengths = struct.unpack_from(f">{all_rows}H", data, offset)
        offset += 2 * all_rows
        rows = []
        for length in lengths[:count]:
            rows.append(unpack_bits(data, offset, length))
            offset += length
    else:
        raise ValueError("only raw and PackBits data are decoded")
    if any(len(row) < row_bytes for row in rows):
        raise ValueError("the merged image ends early")
    return [row[:row_bytes] for row in rows]


PSD_BASE_CHANNELS = {0: 1, 1: 1, 2: 1, 3: 3, 4: 4}


def decode_psd(data):
    channels, height, width, depth, mode = struct.unpack_from(">12xHIIHH", data)
    base = PSD_BASE_CHANNELS.get(mode, 0)
    if not 0 < base <= channels or (depth == 1) != (mode == 0) or (mode == 2 and depth != 8):
        raise ValueError("only bitmap, grey, indexed, RGB and CMYK PSD files are decoded")
    palette_length = struct.unpack_from(">I", data, 26)[0]
    palette = data[30 : 30 + palette_length]
    offset = 30 + palette_length
    for _ in ("image resources", "layers and masks"):
        offset += 4 + struct.unpack_from(">I", data, offset)[0]

    # The merged image as stored, whatever the version info says of it.
    row_bytes = (width + 7) // 8 if mode == 0 else width * depth // 8
    rows = psd_rows(data, offset, base * height, channels * height, row_bytes)
    if mode == 0:
        return width, height, [[v, v, v, 1.0] for row in rows for v in psd_bits(row, width)]
    if mode == 2:
        # The palette holds all the reds, then all the greens, then all the blues.
        indices = b"".join(rows)
        return width, height, [[palette[i] / 255, palette[256 + i] / 255, palette[512 + i] / 255,
                                1.0] for i in indices]

    planes = [[v for row in rows[c * height : (c + 1) * height] for v in psd_samples(row, depth)]
              for c in range(base)]
    if mode == 1:
        return width, height, [[v, v, v, 1.0] for v in planes[0]]
    if mode == 4:
        # Each channel holds what its ink leaves of white, and black darkens all three.
        return width, height, [[c * k, m * k, y * k, 1.0] for c, m, y, k in zip(*planes)]
    return width, height, [[r, g, b, 1.0] for r, g, b in zip(*planes)]


def main():
    data = open(sys.argv[1], "rb").read()
    decoders = {b"\x53\x80\xf6\x34": decode_pic, b"DDS ": decode_dds, b"8BPS": decode_psd}
    decode = decoders.get(data[:4])
    if not decode:
        sys.exit("not a file that is decoded by hand")
    try:
        width, height, pixels = decode(data)
    except UnsoundRuns:
        print("the runs do not fit the rows", file=sys.stderr)
        sys.exit(3)
    with open(sys.argv[2], "wb") as out:
        out.write(b"".join(struct.pack("<4f", *pixel) for pixel in pixels))
    print(width, height)


main()
