/*
 * Loads a lookup table when the file property changes, and publishes it to correctors through a
 * shared buffer. A corrector fetches the table in begin and lets go in end, so a load can publish
 * a new one meanwhile. Without a table the pixels stay unchanged.
 */
#include "kelm2/layers/corrections/lut_layer.h"

namespace kelm {
namespace {

constexpr PropertyFileFilter kLutFormats[] = {
    {"Iridas Cube", "*.cube"},
    {"Iridas SpeedGrade Look", "*.look"},
    {"Autodesk Legacy 3D LUT", "*.3dl"},
};

} // namespace

/// A pass keeps the table that it began with.
class LayerCC_LUT::LutCC final : public LayerColorCorrector {
public:
    LutCC(const SharedSwapBuffer<LutTable>& tables, Switches switches)
        : reader(tables), switches(switches)
    {}

    void begin(int /*mode*/, int /*colorSpace*/) override { reader.begin(); }
    void end(int /*mode*/) override { reader.end(); }

    void apply(TUtils::Color* pixels, const TUtils::Color*, int count, int, int, int mode) override
    {
        // In the two modes for files the table applies only if the layer is set to save it in the
        // image; other modes ignore that switch.
        const bool forFile = mode == ColCor::kApplyForOutput || mode == ColCor::kApplyHostDefined;
        if (const LutTable* table = reader.get(); table && (!forFile || switches.saveInFile))
            table->apply(pixels, count, switches.toLog, switches.toSrgb);
    }

private:
    SharedSwapBuffer<LutTable>::Reader reader;
    const Switches switches;
};

LayerCC_LUT::LayerCC_LUT(LayerManager& manager, const CharString& name)
    : LayerColorCorrectionBase(manager, name)
{
    file = addString({"lut_file", "LUT文件", "The file with the lookup table data."}, SK_OPEN_FILE);
    file->setFileFilters(kLutFormats);
    addBool({"linear2log", "先转换为日志空间"}, false, &switches.toLog);
    addBool({"linear2srgb", "先转换为sRGB空间"}, true, &switches.toSrgb);
    addBool({"save_in_file", "存入图像"}, false, &switches.saveInFile);
    problem =
        addString({"lut_problem", verbatim(""), PROPERTY_HIDDEN | PROPERTY_NOT_SAVED}, SK_INFO);
}

std::unique_ptr<LayerColorCorrector> LayerCC_LUT::makeCorrector(const TUtils::TNRegionData&)
{
    return std::make_unique<LutCC>(tables, snapshot(switches));
}

void LayerCC_LUT::onPropertyChanged(Property* property)
{
    // Null means that any property may have changed, so the file is loaded then too.
    if (property && property != file)
        return;

    // Taken before the path is read: whichever load publishes last has also read the path last.
    std::unique_lock guard(loadLock);
    const CharString path = file->getValue();
    auto table = std::make_shared<LutTable>();
    const ErrorChain error = path.empty() ? ErrorChain() : table->load(path);
    // An empty path or a failed load publishes null, which also withdraws the table of the file
    // before.
    tables.publish(error || path.empty() ? nullptr : table);

    // The picture stays as it is without this layer.
    const CharString text =
        error ? formatString("The LUT file \"%s\" is not used: %s", path.ptr(), error.message())
              : CharString();
    guard.unlock();
    showProblem(*problem, text);
}

} // namespace kelm
