/*
 * Writes EXR files with the OpenEXR library and loads them back, to pin down which channels become
 * the picture, how both windows are reported, how rows reach a sink and which attribute supplies
 * the hash. The fixture's write() replaces one file at a fixed path, so each case is loaded before
 * the next is written. The seam test writes its own file, because write() gives a channel the same
 * value everywhere.
 */
#include "imagelib/formats/exr_loader.h"
#include "tests/imagelib/loader_fixture.h"
#include "tests/support/scoped_env.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>

#include <map>

namespace kelm::test {
namespace {

class EXRLoader : public LoaderTest {
protected:
    /// Each channel holds one value. The data window lies within 8 columns of the origin.
    void write(Imf::Header header, const std::map<std::string, float>& channels)
    {
        std::map<std::string, std::vector<float>> rows;
        Imf::FrameBuffer frameBuffer;
        for (const auto& [name, value] : channels) {
            rows[name].assign(16, value);
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            // The slice base is element 8 of 16 and stands for x = 0, so columns -8 to 7 stay
            // inside the vector. The row stride of 0 makes each scan line read the same values.
            // Adding channels leaves earlier vectors in place, because map nodes do not move.
            frameBuffer.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(&rows[name][8]),
                                                sizeof(float), 0));
        }

        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frameBuffer);
        // Windows include both corners: rows 5 to 7 have a size().y of 2 but count 3.
        file.writePixels(header.dataWindow().size().y + 1);
    }

    const std::string path = folder.path("image.exr");
};

TEST_F(EXRLoader, ChoosesThePicturesChannels)
{
    // Upper case wins over lower case (G is 6, not 3). Y or a lone G spreads as grey, but Y gives
    // way to R. A missing colour becomes 0 and a missing alpha 1.
    const struct {
        std::map<std::string, float> channels;
        Rgba pixel;
        int count;
    } cases[] = {
        {{{"R", 2}, {"G", 3}, {"B", 4}, {"A", 5}, {"Z", 6}}, {2, 3, 4, 5}, 4},
        {{{"r", 2}, {"g", 3}, {"b", 4}, {"a", 5}, {"G", 6}}, {2, 6, 4, 5}, 4},
        {{{"Y", 2}, {"A", 3}}, {2, 2, 2, 3}, 2},
        {{{"G", 2}}, {2, 2, 2, 1}, 1},
        {{{"R", 2}, {"Y", 3}}, {2, 0, 0, 1}, 3},
        {{{"Z", 2}}, {0, 0, 0, 1}, 3},
    };
    for (const auto& [channels, pixel, count] : cases) {
        write({2, 1}, channels);
        ASSERT_OK(LoadEXRFile(path.c_str(), sink, &info));
        EXPECT_EQ(sink.pixels, std::vector(2, pixel));
        EXPECT_EQ(info.channels, count);
    }
}

TEST_F(EXRLoader, SinkGetsTheDataWindowAndInfoBothWindows)
{
    write({Imath::Box2i({1, 2}, {10, 21}), Imath::Box2i({-3, 5}, {0, 7})}, {{"Y", 0.5f}});
    // Columns 1 to 10 and rows 2 to 21 of the display window become 1, 2, 10, 20. The data window
    // becomes -3, 5, 4, 3, and its size is also the picture's.
    const ImgInfo expected{4, 3, 32, 1, 0, -3, 5, 4, 3, 1, 2, 10, 20};

    ASSERT_OK(LoadEXRFile(path.c_str(), sink, &info));
    EXPECT_EQ(info, expected);
    EXPECT_EQ(sink.pixels, std::vector(12, Rgba{0.5f, 0.5f, 0.5f, 1}));

    ASSERT_OK(LoadEXRHeader(path.c_str(), &info));
    EXPECT_EQ(info, expected);
}

TEST_F(EXRLoader, BandsMeetWithoutASeam)
{
    constexpr int kWidth = 16000;
    constexpr int kHeight = 822;
    std::vector<float> rowNumbers(kHeight);
    for (float next = 0; float& number : rowNumbers)
        number = next++;
    {
        Imf::Header header(kWidth, kHeight);
        header.compression() = Imf::NO_COMPRESSION;
        header.channels().insert("R", Imf::Channel(Imf::FLOAT));
        header.channels().insert("Y", Imf::Channel(Imf::HALF));
        std::vector<float> row(kWidth);
        Imf::FrameBuffer frameBuffer;
        // Y gets no slice, and OpenEXR fills such a channel with zeros.
        frameBuffer.insert(
            "R", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(row.data()), sizeof(float), 0));
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frameBuffer);
        for (const float number : rowNumbers) {
            row.front() = row.back() = number;
            file.writePixels(1);
        }
    }

    struct : RecordingSink {
        bool initChannels() override { return true; }

        void setRunFloat(int, int y, std::span<const ImgPixel> run) override
        {
            // The row number stands in the first and last column, so a shifted, lost, repeated or
            // swapped row shows up here or in the final comparison of ends.
            EXPECT_EQ(run.front().rgba[0], float(y));
            ends.push_back(run.back().rgba[0]);
        }

        std::vector<float> ends;
    } rows;
    ASSERT_OK(LoadEXRFile(path.c_str(), rows, nullptr));
    EXPECT_EQ(rows.ends, rowNumbers);
}

TEST_F(EXRLoader, FindsTheHashInOrderOfPreference)
{
    const ScopedEnv names("TOVAN_EXR_HASH_ATTRIBUTES", "first;second");
    const std::string digest = "0123456789abcdef0123456789abcdef01234567";
    const struct {
        std::map<std::string, std::string> attributes;
        std::string hash;
    } cases[] = {
        {{{"comments", "SHA-1=old SHA-1=" + digest + " more"}, {"oiio:SHA-1", "b"}}, digest},
        {{{"comments", "hi"}, {"oiio:SHA-1", "b"}}, "none"},
        {{{"oiio:SHA-1", digest + "89"}, {"first", "c"}}, digest + "8"},
        {{{"second", "d"}, {"first", "c"}}, "c"},
        {{{"second", "d"}}, "d"},
        {{{"third", "e"}}, "none"},
    };
    for (const auto& [attributes, hash] : cases) {
        Imf::Header header(1, 1);
        for (const auto& [name, text] : attributes)
            header.insert(name, Imf::StringAttribute(text));
        write(header, {{"Y", 0}});

        char buffer[42];
        // The 42-byte buffer holds 41 characters and a terminator, which is why digest + "89"
        // loses its 9. With 40 bytes there is no room for 40 digits and a terminator, so the call
        // must refuse.
        EXPECT_EQ(GetEXRFileSHA1(path.c_str(), buffer, sizeof buffer) ? buffer : "none", hash);
        EXPECT_FALSE(GetEXRFileSHA1(path.c_str(), buffer, 40));
    }
}

} // namespace
} // namespace kelm::test
