/*
 * Checks a written file with a Python script that shares no code with the C++ reader, so an error
 * made alike in writing and reading still shows.
 */
#include "tests/imagefiles/raw/raw_fixture.h"

#include "tests/support/run_program.h"

namespace kelm::test {

std::string RawFileTest::judge() const
{
    // An index entry is 48 bytes: a copy of the tag's 40-byte header and its offset. Offsets must
    // rise without repeats, and the index must end the file. `element` gives bytes per pixel, so
    // an 8 x 4 block of type 258 must inflate to 384.
    return runPython(R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
magic, major, minor, index, flags, reserved = struct.unpack_from('<4siiqiq', data)
assert (magic, major, minor, flags, reserved) == (b'PMTN', 1, 3, 1, 0)

listed = []
if index:
    kind, size, count = struct.unpack_from('<iIi', data, index)
    assert (kind, size, index + size) == (263, 40 + 48 * count, len(data))
    for entry in range(index + 40, len(data), 48):
        offset, = struct.unpack_from('<q', data, entry + 40)
        assert data[entry:entry + 40] == data[offset:offset + 40]
        listed.append(offset)
assert listed == sorted(set(listed))

element = {258: 12, 259: 8, 260: 4, 261: 4, 270: 16, 280: 12}
words, at = [], 32
while at < len(data):
    kind, size, *p = struct.unpack_from('<iI8i', data, at)
    word = f'{kind}:{size}'
    if kind in element:
        assert len(zlib.decompress(data[at + 40:at + size])) == p[3] * p[4] * element[kind]
        word = f'{kind}[{p[7]},{p[5]}]'
    words.append(word + '+' * (at in listed))
    at += size
assert at == len(data)
print(*words, end='')
)",
                     {path});
}

} // namespace kelm::test
