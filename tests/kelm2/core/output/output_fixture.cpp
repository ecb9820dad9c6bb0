/*
 * Parses a raw file into memory, then compares its pixels with the pattern; the first stage to
 * fail supplies the returned text.
 */
#include "tests/kelm2/core/output/output_fixture.h"

#include "imagefiles/loading/read_region_data_cb.h"
#include "imagefiles/raw/ri_file.h"

namespace kelm::test {

std::string findRawFileFault(const std::string& path)
{
    TUtils::TNRegionData image;
    ReadRegionDataCb reader(image, nullptr, nullptr, nullptr, true);
    RIFile file;

    auto error = file.open(path);
    if (!error)
        error = file.ParseFile(reader);
    if (error)
        return errorText(error);
    // A parse without error does not prove that channel 0 has a buffer, so check before comparing.
    return image.getChannelBuffer(0) ? findPatternMismatch(image) : "no pixels";
}

} // namespace kelm::test
