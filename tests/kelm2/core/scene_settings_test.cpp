/*
 * Writes a core's scene settings to bytes and reads them back, to check the byte format, the round
 * trip into a fresh core and the errors for input that cannot be used. saveScene() and loadScene()
 * carry the settings through streams in memory. Comparing two saves byte by byte shows that a load
 * restored the settings, or left them alone.
 */
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/run_program.h"

namespace kelm::test {
namespace {

constexpr char kExposure[] = "zenta.cc.exposure";

std::string saveScene(TestCore& host)
{
    PMemStream stream;
    EXPECT_OK(stream.Open());
    EXPECT_OK(host.core.saveSceneSettings(stream));
    return contentsOf(stream);
}

ErrorChain loadScene(TestCore& host, const std::string& bytes)
{
    PBufStream stream = streamOf(bytes);
    return host.core.loadSceneSettings(stream);
}

/// In a frame of version 9, which the reader does not mind.
std::string framed(const std::string& text)
{
    // The header is two little-endian 32-bit numbers, the version and the length of the text in
    // bytes. The length gets a single byte here, so a text must stay below 256 bytes.
    return std::string{9, 0, 0, 0, static_cast<char>(text.size()), 0, 0, 0} + text;
}

TEST(SceneSettings, TravelToANewCore)
{
    TestCore first;
    first.render(8, 4, TUtils::Color(0.5f));
    LayerManager& layers = first.members.layerManager;
    ErrorChain error;
    ASSERT_TRUE(layers.createLayer(kExposure, {}, error)) << error;
    first.members.renderView.enableRenderRegion->setValue(true);
    first.members.renderView.setRenderRegion({0.25, 0.5, 1.0, 1.0}, true);
    first.members.regionsGen.setFollowPoint(3, 2);
    first.core.setTestResolution(TovanKELM2Core::kFirstTestResolution + 2, true);

    const std::string bytes = saveScene(first);
    runPython(R"(
import json, struct, sys
data = sys.stdin.buffer.read()
assert struct.unpack_from('<ii', data) == (1, len(data) - 8)
scene = json.loads(data[8:])
assert list(scene) == ['Version', '\u5c42\u7ea7', 'RegionGen', 'RenderView', 'Actions']
assert scene['Version'] == 1 and b'view_red' in data and b'view_alpha' not in data
)",
              {}, bytes);

    TestCore second;
    ASSERT_OK(loadScene(second, bytes));
    EXPECT_TRUE(second.members.layerManager.findLayerByClass(kExposure));
    EXPECT_EQ(second.members.renderView.getRenderRegion(), (NormRect{0.25, 0.5, 1.0, 1.0}));
    EXPECT_EQ(second.members.regionsGen.followX->getValue(), 3);

    int width = 0;
    int height = 0;
    // The resolution set in the first core halves 1000 to 500, so the choice has travelled along.
    second.core.applyTestResolution(1000, 1000, width, height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(saveScene(second), bytes);
}

TEST(SceneSettings, WithoutSectionsChangeNothing)
{
    TestCore host;
    host.members.regionsGen.setFollowPoint(3, 2);
    const std::string before = saveScene(host);

    // No data, another version and sections of the wrong type count as success, with an empty
    // message. Only JSON that is no object, or has no version, is refused.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {framed(R"({"Version":7})"), ""},
        {framed(R"({"Version":1,"层级":3,"RegionGen":[],"Actions":null})"), ""},
        {framed("[]"), "KELM2 Scene settings JSON data does not contain an object"},
        {framed("{}"), "KELM2 Scene settings JSON data does not contain version"},
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_STREQ(loadScene(host, bytes).message(), message);
        EXPECT_EQ(saveScene(host), before);
    }
    // Cut by one byte, the text is shorter than the length in its header, which is an error.
    EXPECT_TRUE(loadScene(host, before.substr(0, before.size() - 1)));
}

} // namespace
} // namespace kelm::test
