// The readers of what holds a render: its channels, and what is known about it.

#include "foundation/threads/thread_pool.h"
#include "imagefiles/attributes/attr_parser.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/loading/history_item_data.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/loading/load_thumbnail.h"
#include "imagefiles/loading/read_region_data_cb.h"
#include "imagefiles/raw/ri_file.h"
#include "tests/fuzz/reader.h"
#include "tests/fuzz/show_image.h"
#include "tests/imagefiles/resume/handmade_resume_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <ImfHeader.h>

namespace kelm::test {

namespace {

// Shared by the images, the resolution and tile tags and the preview, so that the sizes written
// into one seed agree.
constexpr int kSide = 4;
constexpr TUtils::RegionRect kRect{0, 0, kSide, kSide};
// Covers several shapes of value: a whole number, one with an exponent, a quoted text with a
// space, and groups of two, four and nine numbers. It seeds the attribute parser and also goes
// into each file that writeRender fills.
constexpr char kAttributes[] = "count=3;gain=-1.5e2;who='a b';at=(1, 2);box=(0.5,1,2,3);"
                               "matrix=(1,0,0,0,1,0,0,0,1)";

void readRender(const FuzzInput& input)
{
    // Kept from the first input on, so that later inputs don't pay for starting threads again.
    static const auto pool = TUtils::newWinThreadManager();
    ImageFileData image;
    if (!loadImgFile(image, input.path, pool.get()))
        showImage(image);
}

/// As the history previews a file, and as a resumed render takes it up.
void readRawSequentially(const FuzzInput& input)
{
    // The preview's outcome is not looked at: the second pass opens the file anew whatever the
    // first made of it.
    HistoryItemData item;
    loadThumbnail(input.path, item, {});

    RIFile file;
    if (file.openForUpdate(input.path))
        return;
    // A refusal here is dropped, so that the parse below still meets files whose info tags are
    // damaged.
    file.ReadInfoTags().ignore();

    TUtils::TNRegionData image;
    OutputSettings settings;
    // The callback is handed pointers into `settings`, which therefore has to outlive the parse.
    ReadRegionDataCb callback(image, &settings.camera, &settings.region, &settings.sceneInfo,
                              false);
    if (!file.ParseFile(callback))
        showImage(image);
    file.Close().ignore();
}

// Fills either kind of file through their common base and leaves it open, so that the caller can
// add tags of its own and must then close it. Each refusal aborts, so a writer that fails never
// yields a half-made seed.
void writeRender(RIFileBase& file, const std::string& path, int bitDepth)
{
    const auto image = makeImage(kRect, channelsOfEveryType());
    paintPattern(*image);

    const OutputSettings settings;
    requireOk(file.Create(path));
    requireOk(file.WriteHeader(bitDepth));
    requireOk(file.WTResolution(kSide, kSide, 1.0f));
    requireOk(file.WTTileInfo(kSide, kSide, 0));
    requireOk(file.WTChannelInfo(image.get()));
    requireOk(file.WTCameraInfo(settings.camera));
    requireOk(file.WTTovanInfo(settings.rendererInfo));
    requireOk(file.WTRenderRegion(settings.region));
    requireOk(file.WTSceneInfo(settings.sceneInfo));
    requireOk(file.WTExtraAttributes(kAttributes));
    requireOk(file.WTFrameNumber(7));
    requireOk(file.WTRegion(image.get(), -1, 0, 0, nullptr));
}

Seeds seedRaw(const std::string& path)
{
    // Three bytes for each of the 4 * 4 preview pixels, 48 in all; the loop below passes the same
    // bytes with a count of 4.
    const std::string bytes(kSide * kSide * 3, 'x');
    RIFile file;
    writeRender(file, path, 32);
    requireOk(file.WTPreview(bytes.data(), kSide, kSide));
    requireOk(file.WTNote("A note"));
    for (const auto write : {&RIFile::WTStamp, &RIFile::WTOverlayTexts, &RIFile::WTTovanSettings,
                             &RIFile::WTTovanRTSettings, &RIFile::WTColorCorrections,
                             &RIFile::WTColorCorrectionsKELM2})
        requireOk((file.*write)(bytes.data(), kSide));
    // Has to come before the file is read back, or the seed could lack what closing writes.
    requireOk(file.Close());

    // The last byte is the index's, so the second file must be walked tag by tag.
    const std::string whole = readFile(path);
    return {whole, whole.substr(0, whole.size() - 1)};
}

// Three kinds at two bit depths give six seeds. All go to the same path, so each is read back
// before the next replaces it.
Seeds seedExr(const std::string& path)
{
    using enum ExrFile::Kind;

    Seeds seeds;
    for (const ExrFile::Kind kind : {ScanLine, Tiled, MultiPart}) {
        for (const int bitDepth : {16, 32}) {
            ExrFile file(kind);
            // Without compression a mutated byte changes pixel data directly instead of spoiling a
            // packed block.
            file.setCompression(ExrCompression::None);
            writeRender(file, path, bitDepth);
            requireOk(file.Close());
            seeds.push_back(readFile(path));
        }
    }
    return seeds;
}

Seeds seedResume(const std::string&)
{
    Seeds seeds;
    for (const Encoding& encoding : kEncodings)
        seeds.push_back(Sections{.blocks = encoding.block(Sums(4), true)}.bytes());
    return seeds;
}

void readRegion(const FuzzInput& input)
{
    // Of exactly that size, so that any read beyond it shows.
    const std::vector<char> block(input.bytes.begin(), input.bytes.end());
    const auto bucket = makeImage(kRect, channelsOfEveryType());
    bucket->setBuffer(block.data(), static_cast<int>(block.size()));
    showImage(*bucket);
    // A second image with the same rectangle and channels takes the copy, so that copying sees the
    // input's bytes too.
    makeImage(kRect, channelsOfEveryType())->copyRegionFrom(*bucket);
}

Seeds seedRegion(const std::string&)
{
    // The rectangle ends before 3, so it holds 2 * 2 pixels, inside the 4 * 4 image with a border
    // of one pixel on each side.
    const auto bucket = makeImage({1, 1, 3, 3}, channelsOfEveryType());
    paintPattern(*bucket);

    // Called with no memory, getBuffer only tells the size; the second call fills a string of
    // exactly that length.
    std::string bytes(bucket->getBuffer(nullptr, 0), '\0');
    bucket->getBuffer(bytes.data(), static_cast<int>(bytes.size()));
    return {bytes};
}

void readAttributes(const FuzzInput& input)
{
    Imf::Header header;
    ExrHeaderWrapper wrapper(header);
    AttrParser::WriteEXRExtraAttributes(wrapper, input.bytes).ignore();
}

Seeds seedAttributes(const std::string&)
{
    return {kAttributes};
}

// The two raw readers share extension and seeds, but one parses tag by tag and the other loads
// with the thread pool.
constexpr Reader kReaders[] = {
    {"raw", ".tnimg", readRawSequentially, seedRaw},
    {"raw-parallel", ".tnimg", readRender, seedRaw},
    {"resume", ".tnprog", readRender, seedResume},
    {"exr-import", ".exr", readRender, seedExr},
    {"region", ".region", readRegion, seedRegion},
    {"attributes", ".attributes", readAttributes, seedAttributes, Reader::Form::Text},
};

} // namespace

std::span<const Reader> getRenderReaders()
{
    return kReaders;
}

} // namespace kelm::test
