#include "tests/support/qt/layers_tab_fixture.h"

#include "image/region_data.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/sources/source_folder.h"
#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"

#include <QTest>

namespace kelm::test {

LayersTabTest::LayersTabTest()
{
    render(8, 8, TUtils::Color(0.25f));
    ui.icons.loadIcons();

    tab = std::make_unique<QtTabLayers>(members, ui);
    tree = tab->findChild<QtLayersTree*>();
    panel = tab->findChild<QtProperties*>();

    loadStyleSheetFile(kBuiltinStyleSheet, *tab);
    tab->resize(320, 580);
    tab->show();
    tab->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(tab.get()));
}

Layer& LayersTabTest::create(const char* classId, const char* name, const Table<Layer*>& at)
{
    ErrorChain error;
    Layer* const layer = manager.createLayer(classId, at, error);
    if (!layer)
        throw std::runtime_error(std::string("Cannot create ") + classId);

    layer->setName(name);
    settle();
    return *layer;
}

void LayersTabTest::select(std::initializer_list<const Layer*> layers)
{
    tree->clearSelection();
    for (const Layer* layer : layers)
        tree->findRow(layer)->setSelected(true);
    settle();
}

Layer& LayersTabTest::showSorvel(int lightCount)
{
    addChannel("Sorvel", TUtils::DataType::Color, TUtils::kAliasSorvel);
    for (int i = 0; i < lightCount; ++i)
        addChannel(("L" + std::to_string(i)).c_str(), TUtils::DataType::Color, TUtils::kAliasLight);
    render(8, 8, TUtils::Color(0.25f));

    SourceFolder* const folder = manager.findLayer<SourceFolder>();
    folder->setSourceType(SourceType::Sorvel);
    select({folder});
    return find(layer_class::kSorvel);
}

TUtils::Color LayersTabTest::getShownColor()
{
    TUtils::Color pixel = readPixel(kRgbChannel, 0, 0);
    TUtils::Color alpha(1.0f);

    const ShownImage image(members.renderView);
    const auto corrector = manager.createTreeCorrector(*image, CorrectorScope::WholeTree);
    corrector->begin(ColCor::kApplyForDisplay, false, image->getSetupValue());
    corrector->apply(&pixel, &alpha, 1, 0, 0, ColCor::kApplyForDisplay);
    corrector->end(ColCor::kApplyForDisplay);
    return pixel;
}

} // namespace kelm::test
