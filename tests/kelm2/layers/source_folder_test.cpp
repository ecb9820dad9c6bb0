/*
 * Tests the folder that decides where the picture under the display layers comes from: plain RGB,
 * the composite or Sorvel. The fixture registers itself as the source effect, so that calls to it
 * pile up as text that takeNews hands out. The state function sums up the folder in one string,
 * which lets a test check type, switches and caption together. The last test covers reading a
 * finished result back from an image channel instead of computing it.
 */
#include "kelm2/layers/effects/post_effect_layer_base.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/test_image.h"

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::DataType;

class SourceFolderTest : public LayerTest, private SourceEffect {
public:
    SourceFolderTest()
    {
        // Clears what building the tree has marked before the fixture starts to listen.
        sourceFolder().takeSourceChanged();
        manager.getSourceEffectLink().setEffect(this);
    }

    // The manager belongs to the base class and outlives this part of the object, so the link must
    // be cut before the effect is gone.
    ~SourceFolderTest() override { manager.getSourceEffectLink().setEffect(nullptr); }

    /// The type, the enabled children, whether the folder is open, and its caption.
    std::string state()
    {
        const SourceFolder& folder = sourceFolder();
        // Checked on each call: the folder is open exactly when it can be opened.
        EXPECT_EQ(folder.isExpanded(), folder.isExpandable());
        return std::to_string(static_cast<int>(folder.getSourceType())) +
               (sorvel().isEnabled() ? " sorvel" : "") +
               (composite().isEnabled() ? " composite" : "") +
               (folder.isExpanded() ? " open " : " ") + folder.getName().toStdString();
    }

    /// What the source effect has heard since the last call.
    std::string takeNews()
    {
        sourceFolder().takeSourceChanged();
        // Hands out the text and leaves it empty. As the words are joined in the order of the
        // calls, "update changed" means one request followed by one mark, and a repeated call
        // would show.
        return std::exchange(news, {});
    }

private:
    void markChanged() override { news += "changed"; }
    void requestUpdate() override { news += "update "; }

    std::string news;
};

TEST_F(SourceFolderTest, TheTypeEnablesItsChild)
{
    sourceFolder().setSourceType(SourceType::Composite);
    EXPECT_EQ(state(), "1 composite open 来源: 综合");
    EXPECT_EQ(sourceFolder().getIconId(), composite().getIconId());

    sourceFolder().setSourceType(SourceType::Sorvel);
    EXPECT_EQ(state(), "2 sorvel 来源: Sorvel");
    Table<Layer*> shown;
    // The folder lists itself and the child in use. The composite is left out while Sorvel is the
    // source.
    sourceFolder().collectLayers(shown);
    EXPECT_EQ(shown, (Table<Layer*>{&sourceFolder(), &sorvel()}));

    sourceFolder().setSourceType(SourceType::Rgb);
    EXPECT_EQ(state(), "0 来源: RGB");
    EXPECT_EQ(sourceFolder().getIconId(), 85);
}

TEST_F(SourceFolderTest, AChildsSwitchSetsTheType)
{
    sorvel().setEnabled(true);
    EXPECT_EQ(state(), "2 sorvel 来源: Sorvel");

    // Just one child can be on, so enabling this one turns Sorvel off.
    composite().setEnabled(true);
    EXPECT_EQ(state(), "1 composite 来源: 综合");

    // Switches that are set to what they are already.
    composite().setEnabled(true);
    // Sorvel is off already. Taking this as the source being switched off would wrongly send the
    // type back to RGB.
    sorvel().setEnabled(false);
    EXPECT_EQ(state(), "1 composite 来源: 综合");

    composite().setEnabled(false);
    EXPECT_EQ(state(), "0 来源: RGB");

    // The folder itself cannot be disabled.
    sourceFolder().setEnabled(false);
    EXPECT_TRUE(sourceFolder().isEnabled());
}

TEST_F(SourceFolderTest, ForgetsASourceThatIsDeleted)
{
    sourceFolder().setSourceType(SourceType::Composite);
    manager.deleteLayer(&composite(), true);
    EXPECT_EQ(sourceFolder().getSourceType(), SourceType::Rgb);

    // Asking for a child that no longer exists is allowed: there is no source, and the caption
    // falls back to RGB.
    sourceFolder().setSourceType(SourceType::Composite);
    EXPECT_EQ(sourceFolder().getSource(), nullptr);
    EXPECT_EQ(sourceFolder().getName(), "来源: RGB");
}

TEST_F(SourceFolderTest, TellsTheEffectWhatChangesItsResult)
{
    FakeLayer& inside = add(composite(), "inside", LayerKind::ColorCorrection);
    FakeLayer& outside = add(display(), "outside", LayerKind::ColorCorrection);
    sourceFolder().setSourceType(SourceType::Composite);
    EXPECT_EQ(takeNews(), "update changed");

    inside.setOpacity(0.5f);
    EXPECT_EQ(takeNews(), "update changed");

    // Neither a name nor a layer outside the composite changes the result, so the effect must hear
    // nothing.
    inside.setName("renamed");
    outside.setOpacity(0.5f);
    EXPECT_EQ(takeNews(), "");

    // A new render changes the input without asking for an update.
    render(4, 4, Color(1));
    EXPECT_EQ(takeNews(), "changed");

    // The call returns a false value although the layer does move, as the news that follows shows.
    EXPECT_FALSE(manager.moveLayer(&outside, &inside, DropPosition::Above));
    EXPECT_EQ(takeNews(), "update changed");

    manager.deleteLayer(&inside, false);
    EXPECT_EQ(takeNews(), "update changed");
}

TEST_F(SourceFolderTest, ReadsItsResultBackWhileAnEffectIsActive)
{
    image.setRegion({0, 0, 2, 2});
    // The first channel can hold a result; the second is a float and cannot. In an image two
    // pixels wide, element 3 of a channel is position (1, 1).
    image.setNumChannels(2);
    image.setChannel(0, DataType::Color, 1000, "result", 0);
    image.setChannel(1, DataType::Float, 1001, "depth", 0);
    image.allocateBuffers();
    *image.getChannelBuffer(0)->element<Color>(0) = Color(7);
    *image.getChannelBuffer(0)->element<Color>(3) = Color(8);

    display().setProfile(DisplayProfile::None);
    add(composite(), "fill", LayerKind::ColorCorrection, [](Color) { return Color(3); });
    sourceFolder().setSourceType(SourceType::Composite);
    // Setting the type has marked the source as changed, and a changed source is not read back, so
    // the mark is cleared first.
    sourceFolder().takeSourceChanged();
    sourceFolder().setSourceChannel(0, &image);
    EXPECT_EQ(correct(Color(1)), Color(3)) << "no effect is active";

    // Carries the class id of the denoiser and nothing else, which is enough to count as an active
    // effect.
    struct ActiveDenoiser : LayerPostEffectBase {
        using LayerPostEffectBase::LayerPostEffectBase;
        const char* getClassId() const override { return layer_class::kDenoiser; }
    };
    display().insertChildAt(std::make_unique<ActiveDenoiser>(manager, ""), 1);
    // The fill would give 3, so 7 shows that the stored result was read.
    EXPECT_EQ(correct(Color(1)), Color(7));

    Color pixel(0);
    sourceFolder().makeCorrector(image)->apply(&pixel, nullptr, 1, 1, 1, 0);
    EXPECT_EQ(pixel, Color(8));

    // An image compared with this one has a channel at that place too.
    TUtils::TNRegionData other;
    describeImage(other, {0, 0, 2, 2}, {{"result", DataType::Color, 1000}});
    const auto corrector = manager.createTreeCorrector(other, CorrectorScope::WholeTree);
    pixel = Color(1);
    corrector->apply(&pixel, nullptr, 1, 0, 0, ColCor::kApplyForDisplay);
    EXPECT_EQ(pixel, Color(3)) << "another image";

    // A float channel, an index past the last one and no channel at all: in each case the folder
    // makes no corrector and the composite is computed again.
    for (const int channel : {1, 2, -1}) {
        sourceFolder().setSourceChannel(channel, &image);
        EXPECT_EQ(sourceFolder().makeCorrector(image), nullptr);
        EXPECT_EQ(correct(Color(1)), Color(3)) << "no colours in channel " << channel;
    }

    // Until the effects run again, the channel holds the result as it was.
    sourceFolder().setSourceChannel(0, &image);
    // Changing the fill marks the source as changed. The colour is computed again, with 3 at half
    // opacity over 1 giving 2, until the mark is taken and the channel counts again.
    static_cast<FakeLayer&>(*composite().getChild(0)).setOpacity(0.5f);
    EXPECT_EQ(correct(Color(1)), Color(2)) << "a changed result";
    sourceFolder().takeSourceChanged();
    EXPECT_EQ(correct(Color(1)), Color(7));
}

} // namespace
} // namespace kelm::test
