// The loaders of the image library. We write none of their formats, so the seeds are made by hand
// or by oiiotool.

#include "imagefiles/loading/img_buffer_region_data.h"
#include "imagelib/decoding/loader_support.h"
#include "imagelib/psd/psd_file.h"
#include "tests/fuzz/reader.h"
#include "tests/fuzz/show_image.h"
#include "tests/imagelib/handmade_files.h"
#include "tests/support/memory_streams.h"

#include <cstring>

namespace kelm::test {

namespace {

/// The frame buffer's sink behind a check of the loader's contract. It refuses large images,
/// because a few bytes can soundly describe one and would take all the time.
class CheckedSink final : public ImgBuffer {
public:
    // A new size withdraws `ready` until initChannels() succeeds again, so a loader that writes
    // pixels in between is caught by at().
    void setSize(int width, int height) override
    {
        require(width > 0 && height > 0, "An image has pixels");
        ready = false;
        sink.setSize(width, height);
    }

    bool initChannels() override
    {
        // The size is tested first, so the sink does not set up channels for a refused image. A
        // loader has to stop when it gets false; if it goes on writing, at() aborts.
        ready = image.getRegion().pixelCount() <= kMostPixels && sink.initChannels();
        return ready;
    }

    void onLoadError() override {}
    void setPixel8(int x, int y, std::uint32_t value) override { at(x, y).setPixel8(x, y, value); }

    void setPixelFloat(int x, int y, const float* rgba) override
    {
        at(x, y).setPixelFloat(x, y, rgba);
    }

    void setPixelEncoded(int x, int y, const float* rgba) override
    {
        at(x, y).setPixelEncoded(x, y, rgba);
    }

    void setRun8(int x, int y, std::span<const std::uint32_t> pixels) override
    {
        // One check covers the whole run, from its first pixel to its last.
        at(x, y, std::ssize(pixels)).setRun8(x, y, pixels);
    }

    void setRunFloat(int x, int y, std::span<const ImgPixel> pixels) override
    {
        at(x, y, std::ssize(pixels)).setRunFloat(x, y, pixels);
    }

    void setRunEncoded(int x, int y, std::span<const ImgPixel> pixels) override
    {
        at(x, y, std::ssize(pixels)).setRunEncoded(x, y, pixels);
    }

    // Declared before `sink`, which is built on it and therefore goes first on destruction.
    TUtils::TNRegionData image;

private:
    // 65536 pixels, such as 256 by 256.
    static constexpr std::int64_t kMostPixels = 1 << 16;

    // Each write passes through here before it reaches the real sink. In a row of 4 pixels a run
    // of 2 from x = 2 just fits, as 2 + 2 <= 4, and a run of 3 does not. The 64-bit count keeps
    // the sum from overflowing.
    ImgBuffer& at(int x, int y, std::int64_t count = 1)
    {
        require(ready && x >= 0 && x + count <= image.getWidth() && y >= 0 && y < image.getHeight(),
                "Pixels lie inside the image");
        return sink;
    }

    ImgBufferRegionRuns sink{image};
    bool ready = false;
};

// Damaged input may be refused at each step, so errors from the header are dropped and a failed
// load only skips showImage(). What counts is that nothing crashes and that CheckedSink's rules
// hold.
void readImage(const FuzzInput& input)
{
    const ImgLoaderEntry& loader = loaderFor(input.path);
    ImgInfo info;
    // A loader may lack a header or a hash function, so both pointers are tested.
    if (loader.loadHeader)
        loader.loadHeader(input.path, &info).ignore();
    if (char hash[41]; loader.getHash)
        loader.getHash(input.path, hash, sizeof hash);

    CheckedSink sink;
    if (!LoadImageFileBasic(input.path, sink, &info))
        showImage(sink.image);
}

/// As the loader decodes it: a 16-bit unit becomes up to three bytes.
std::string toUTF8(const PSDName& name)
{
    std::string text;
    for (const char32_t unit : name) {
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | unit >> 6);
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            // The unit 0x56FE becomes E5 9B BE. A character beyond 16 bits arrives as two units
            // and so gives six bytes, which is not regular UTF-8 but has to equal the loader's
            // spelling.
            text += static_cast<char>(0xE0 | unit >> 12);
            text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

/// The names of the first layer and the first group, each empty when there is none.
std::pair<std::string, std::string> findPsdNames(const char* path)
{
    std::pair<std::string, std::string> names;
    // An error while parsing is dropped, and the names found up to then are kept.
    decodeFile("fuzz", path, [&](ImgByteSource& source) {
        const auto header = parsePSDHeader(source.takeSpan(PSDHeader::kSize));
        if (!header)
            return;
        // Naming the member directly keeps the temporary PSDFile alive for the whole loop; a
        // function that returned a reference to the layers would not.
        for (const PSDLayerRecord& layer : PSDFile(source, *header, true).layers) {
            std::string& name = layer.section == PSDSection::Group ? names.second : names.first;
            // Nameless records are passed over, so with the layered seed the result is `a` and not
            // the record in front of it.
            if (name.empty())
                name = toUTF8(layer.name);
        }
    }).ignore();
    return names;
}

/// Composes what a layer of the frame buffer can ask for, as well as the merged image.
void readPsdLayers(const FuzzInput& input)
{
    const auto [layer, group] = findPsdNames(input.path);
    // The entries point into `layer` and `group`, which must outlive this array.
    const std::pair<const char*, const char*> choices[] = {{nullptr, "透明度"},
                                                           {"Composite", "Alpha 1"},
                                                           {layer.c_str(), "TovanSingleLayer"},
                                                           {group.c_str(), "Default"},
                                                           {group.c_str(), "Alpha 1"}};
    for (const auto& [layerName, secondName] : choices) {
        // Each choice gets a new sink, so no pixels or state of the previous one can hide a fault.
        CheckedSink sink;
        if (!LoadImageFile(input.path, layerName, secondName, sink, nullptr))
            showImage(sink.image);
    }
}

Seeds seedWithOiiotool(const std::string& path)
{
    // The first word is the number of channels, which completes the `--pattern` arguments; the
    // rest are options for the output. The 16 by 16 tile reaches beyond the 10 by 4 image.
    const std::vector<std::string> variants[] = {
        {"3", "-d", "uint8"},
        {"1", "-d", "uint16", "--compression", "none"},
        {"4", "-d", "uint8", "--compression", "rle"},
        {"4", "-d", "half", "--tile", "16", "16"},
        {"3", "-d", "float", "--planarconfig", "separate"}};
    Seeds seeds;
    for (const auto& variant : variants) {
        std::vector<std::string> command = {"oiiotool", "--pattern",
                                            "fill:left=0,0.2,1,1:right=1,0.5,0,0.5", "10x4"};
        command.insert(command.end(), variant.begin(), variant.end());
        command.insert(command.end(), {"-o", path});

        // Not every format has every variant; a refusal leaves the file empty.
        writeFile(path, {});
        runProgram(command);
        seeds.push_back(readFile(path));
    }
    return seeds;
}

/// Also a file whose first chunk after the header claims almost 2 GiB of text.
Seeds seedPng(const std::string& path)
{
    Seeds seeds = seedWithOiiotool(path);
    // The signature takes 8 bytes. The IHDR chunk takes 25: length 4, type 4, data 13 and checksum
    // 4.
    constexpr std::size_t kHeaderEnd = 8 + 25;
    // Without a usable first file there is nothing to extend, and insert() would throw for a
    // position behind the end.
    if (!seeds.empty() && seeds.front().size() > kHeaderEnd) {
        std::string claim = seeds.front();
        claim.insert(kHeaderEnd, bigEndian32(0x7F000000) + "tEXt");
        seeds.push_back(std::move(claim));
    }
    return seeds;
}

Seeds seedPic(const std::string&)
{
    return {picHeader(2, 2, {0, 8, 0, 0xE0}) + randomBytes(12),
            picHeader(2, 1, {1, 8, 2, 0xE0, 0, 8, 1, 0x10}) + bytesOf({129, 1, 2, 3, 2, 9})};
}

Seeds seedDds(const std::string&)
{
    // Four pixels of 32 bits make the 16 bytes.
    Seeds seeds = {ddsHeader(2, 2, 0x41, "", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}) +
                   randomBytes(16)};
    // 5 by 5 pixels need 2 by 2 blocks of 4 by 4, since a started block is stored whole. That
    // takes 32 bytes for DXT1 and 64 for the other two, so 64 are enough for each.
    for (const char* fourCC : {"DXT1", "DXT3", "DXT5"})
        seeds.push_back(ddsHeader(5, 5, 4, fourCC) + randomBytes(64));
    return seeds;
}

Seeds seedPsd(const std::string&)
{
    Seeds seeds;
    // The 14 zeros are three empty sections, each a length of four bytes, and two bytes for
    // uncompressed data. 2 by 2 pixels in 3 channels are 12 samples, or 48 bytes at 32 bits;
    // smaller depths leave some unused.
    for (const int depth : {8, 16, 32})
        seeds.push_back(psdHeader(2, 2, 3, depth, 3) + std::string(14, '\0') + randomBytes(48));
    return seeds;
}

// The length does not include its own four bytes: "a" becomes 0, 0, 0, 1 and the letter.
std::string counted(const std::string& bytes)
{
    return bigEndian32(std::ssize(bytes)) + bytes;
}

/// A grey layer and the group that holds it, in a row of two pixels.
std::string psdLayerRecords()
{
    const auto record = [](const char* name, bool hasPixels, const std::string& blocks) {
        // The name is stored as a count of 16-bit units and then the units. Each char becomes one
        // unit, so names here have to be ASCII.
        std::string units = bigEndian32(static_cast<int>(std::strlen(name)));
        for (const char* unit = name; *unit; ++unit)
            units += bigEndian16(*unit);
        // Two channels, grey with id 0 and transparency with id -1. Each is 4 bytes long: 2 for
        // its compression and 2 for the pixels. These lengths must agree with `pixels` below.
        const std::string channels = hasPixels ? bigEndian16(2) + bigEndian16(0) + bigEndian32(4) +
                                                     bigEndian16(0xFFFF) + bigEndian32(4)
                                               : bigEndian16(0);
        // The rectangle comes first, as top, left, bottom and right; a record without pixels has
        // no width. The older one-byte name is left empty, so only the `luni` block carries the
        // name.
        return bigEndian32(0) + bigEndian32(0) + bigEndian32(1) + bigEndian32(hasPixels ? 2 : 0) +
               channels + "8BIMnorm" + bytesOf({255, 0, 0, 0}) +
               counted(bigEndian32(0) + bigEndian32(0) + bigEndian32(0) + "8BIMluni" +
                       counted(units) + blocks);
    };
    // 0xFFFD is -3: three records, where the minus sign says that the merged image has its own
    // transparency. Records run from bottom to top, so the group's end marker comes first, then
    // the layer, then the group itself.
    const std::string records =
        bigEndian16(0xFFFD) + record("", false, "8BIMlsct" + counted(bigEndian32(3))) +
        record("a", true, {}) +
        record("g", false, "8BIMlsct" + counted(bigEndian32(1) + "8BIMnorm" + bigEndian32(0)));
    // Only the layer "a" has channels, so these two planes, each behind its compression word, are
    // all the pixel data.
    const std::string pixels =
        bigEndian16(0) + bytesOf({10, 20}) + bigEndian16(0) + bytesOf({255, 128});
    // The padding rounds up to a multiple of 4, 5 bytes becoming 8 for instance, and is part of
    // the counted length.
    return counted(zeroPadded(records + pixels, (records.size() + pixels.size() + 3) / 4 * 4));
}

Seeds seedLayeredPsd(const std::string& path)
{
    // Seven is the number of letters in "Alpha 1". It has to change along with the name, which
    // readPsdLayers() asks for.
    std::string alphaName = bigEndian32(7);
    for (const char unit : std::string_view("Alpha 1"))
        alphaName += bigEndian16(unit);
    const std::string resources = "8BIM" + bigEndian16(1045) + bytesOf({0, 0}) + counted(alphaName);

    Seeds seeds = seedPsd(path);
    // The sections follow in their fixed order: colour table, resources, layers with an empty
    // global mask, then the uncompressed merged image. That image has two grey bytes and two of
    // alpha.
    seeds.push_back(psdHeader(2, 1, 2, 8, 1) + counted({}) + counted(resources) +
                    counted(psdLayerRecords() + bigEndian32(0)) + bigEndian16(0) +
                    bytesOf({7, 8, 100, 200}));
    return seeds;
}

// The first column is what `--reader=` accepts. The second names the input file and selects the
// corpus files, so both PSD readers get the same corpus but take different paths through it.
constexpr Reader kReaders[] = {
    {"bmp", ".bmp", readImage, seedWithOiiotool},
    {"dds", ".dds", readImage, seedDds},
    {"exr", ".exr", readImage, seedWithOiiotool},
    {"hdr", ".hdr", readImage, seedWithOiiotool},
    {"jpeg", ".jpg", readImage, seedWithOiiotool},
    {"pic", ".pic", readImage, seedPic},
    {"png", ".png", readImage, seedPng},
    {"psd", ".psd", readImage, seedPsd},
    {"psd-layers", ".psd", readPsdLayers, seedLayeredPsd},
    {"sgi", ".sgi", readImage, seedWithOiiotool},
    {"tga", ".tga", readImage, seedWithOiiotool},
    {"tiff", ".tif", readImage, seedWithOiiotool},
};

} // namespace

// The table has static storage, so the harness may keep pointers to its entries.
std::span<const Reader> getImageReaders()
{
    return kReaders;
}

} // namespace kelm::test
