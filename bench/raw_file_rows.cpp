// The raw image file against the zlib calls that it cannot do without.

#include "bench/measure.h"
#include "bench/pictures.h"
#include "bench/rows.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/raw/ri_file_mt.h"
#include "kelm2/core/api/resume_settings.h"
#include "tests/support/temp_folder.h"

#include <zlib.h>

#include <filesystem>

namespace kelm::bench {
namespace {

using TUtils::Color;
using Bytes = std::vector<Bytef>;

/// Answers the size of the stream. `packed` only grows, so that using it again costs nothing.
uLong deflateColors(const Color* colors, std::size_t count, Bytes& packed)
{
    const uLong bytes = count * sizeof(Color);
    // compressBound() is the worst case for this input, so deflating cannot run out of room.
    packed.resize(std::max<std::size_t>(packed.size(), compressBound(bytes)));

    // Goes in as the room available and comes back as the length of the stream.
    uLong size = packed.size();
    require(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(colors), bytes) == Z_OK,
            "zlib deflates");
    return size;
}

/// A picture of 12 channels with its two ways into zlib streams and back.
class WholeImage {
public:
    static constexpr int kChannelCount = 12;

    WholeImage()
    {
        prepareHost(host, kChannelCount);
        image = makePicture(host, k4K);
        // The bare copies are taken from the same picture that save() writes, so both ways handle
        // the same values.
        for (int index = 0; index < kChannelCount; ++index)
            channels[index].colors = copyColors(*image, index);
    }

    /// As the history saves a render.
    double save()
    {
        // Removed before the clock starts, so that each save creates a new file.
        std::filesystem::remove(path);
        return timeOf([&] {
            // The file object lives inside the timed work, from its creation to its closing, so
            // everything that a save needs is counted.
            RIFileMT file(&host.pool);
            require(file.Create(path));
            require(file.WriteHeader(32));
            require(file.WTResolution(k4K.width, k4K.height, 1));
            require(file.WTChannelInfo(image.get()));
            require(file.WTRegionMT(image.get(), -1, 0, 0, nullptr));
            require(file.Close());
        });
    }

    double load()
    {
        // Kept outside the timed work, so releasing the loaded picture is not counted. A file must
        // exist, so save() has to come first.
        ImageFileData loaded;
        return timeOf([&] { require(loadImgFile(loaded, path.c_str(), &host.pool)); });
    }

    void deflateChannels()
    {
        // Each index touches only its own channel, buffer and size, so the threads need no lock.
        forEachInParallel(host.pool, kChannelCount, [&](int index) {
            auto& [colors, packed, packedSize] = channels[index];
            packedSize = deflateColors(colors.data(), colors.size(), packed);
        });
    }

    // Needs a previous deflateChannels(). The result goes back over the colours that the streams
    // were made from, so the data stays the same however often this runs.
    void inflateChannels()
    {
        forEachInParallel(host.pool, kChannelCount, [&](int index) {
            auto& [colors, packed, packedSize] = channels[index];
            auto* const target = reinterpret_cast<Bytef*>(colors.data());
            uLong size = colors.size() * sizeof(Color);
            // The stream's own length is passed, because `packed` is as large as the worst case
            // and its end holds no data.
            require(uncompress(target, &size, packed.data(), packedSize) == Z_OK, "zlib inflates");
        });
    }

private:
    struct BareChannel {
        std::vector<Color> colors;
        Bytes packed;
        uLong packedSize = 0;
    };

    // `path` is made from `folder`, and the constructor fills the host before it makes the
    // picture, so this order must stay.
    test::TestCore host;
    const test::TempFolder folder;
    const std::string path = folder.path("picture.tnimg");
    Image image;
    BareChannel channels[kChannelCount];
};

} // namespace

void rawBuckets(benchmark::State& state)
{
    constexpr int kSide = 64;

    test::TestCore host;
    prepareHost(host, 4);
    const std::vector<Image> buckets = makeBuckets(host, k4K, kSide);
    const auto count = static_cast<int>(buckets.size());

    ImageSetup setup = host.makeSetup(k4K.width, k4K.height);
    setup.flags |= ImageSetup::kWriteOutputFile;
    setup.outputFile.width = k4K.width;
    setup.outputFile.height = k4K.height;
    // The tiles of the file are as large as the buckets, so the grid of one matches the grid of
    // the other.
    setup.outputFile.tileInfo = {kSide, kSide, 0};

    const auto renderIntoFile = [&] {
        const test::TempFolder folder;
        const std::string path = folder.path("render.tnimg");

        ResumeSettings resume;
        // Points into `path`, which must stay unchanged while `resume` is in use.
        resume.outputPattern = path.c_str();
        // The image and its file are prepared before the clock starts. Timed are opening the
        // output, delivering all buckets from the pool and saving.
        host.core.setupImage(setup);
        require(host.core.resumeImageFile(resume));

        const double cost = timeOf([&] {
            require(host.core.beginOutputFile());
            forEachInParallel(host.pool, count,
                              [&](int index) { require(host.core.putRegion(*buckets[index])); });
            require(host.core.saveOutputFile());
        });
        host.core.renderFinished();
        // Checks that there is more than one byte for each pixel, over 8,294,400 in all. A run
        // that stored no pixels would otherwise look very fast.
        require(std::filesystem::file_size(path) > countPixels(k4K), "the file holds the buckets");
        return cost;
    };

    const auto deflateBucket = [&](int index) {
        // One buffer for each thread of the pool: it needs no lock, and later buckets find it
        // already large enough.
        thread_local Bytes packed;
        const TUtils::TNRegionData& bucket = *buckets[index];
        const TUtils::RegionRect rect = bucket.getRegion();
        for (int channel = 0; bucket.getChannel(channel); ++channel)
            deflateColors(&test::pixelAt(bucket, channel, rect.x0, rect.y0),
                          countPixels({bucket.getWidth(), bucket.getHeight()}), packed);
    };

    compare(state, renderIntoFile,
            timed([&] { forEachInParallel(host.pool, count, deflateBucket); }));
}

void rawSave(benchmark::State& state)
{
    WholeImage image;
    // Both sides work on the same 12 channels and the same pool, so the ratio shows what the file
    // adds to deflating.
    compare(
        state, [&] { return image.save(); }, timed([&] { image.deflateChannels(); }));
}

void rawLoad(benchmark::State& state)
{
    WholeImage image;
    // Loading needs the file and inflating needs the streams. Both are made once, outside the
    // comparison.
    image.save();
    image.deflateChannels();
    compare(
        state, [&] { return image.load(); }, timed([&] { image.inflateChannels(); }));
}

} // namespace kelm::bench
