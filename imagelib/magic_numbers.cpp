/*
 * Recognises a format by comparing fixed signatures first and then running the checks that need
 * more than a prefix.
 */
#include "imagelib/magic_numbers.h"

#include "imagelib/formats/tga_loader.h"
#include "imagelib/psd/psd_header.h"

using namespace std::string_view_literals;

std::optional<ImgTypeId> recogniseImageType(std::span<const std::uint8_t> head)
{
    // The `sv` suffix keeps zero bytes: as a plain C string "II*\0" would end after three bytes
    // and match more files.
    static constexpr struct {
        std::string_view bytes;
        ImgTypeId type;
    } kSignatures[] = {
        {"\x89PNG\r\n\x1A\n"sv, ImgTypeId::PNG},
        {"BM"sv, ImgTypeId::BMP},
        {"\x76\x2F\x31\x01"sv, ImgTypeId::EXR},
        {"#?"sv, ImgTypeId::HDR},
        {"\x01\xDA"sv, ImgTypeId::SGI},
        {"\x53\x80\xF6\x34"sv, ImgTypeId::PIC},
        {"II*\0"sv, ImgTypeId::TIF},
        {"MM\0*"sv, ImgTypeId::TIF},
    };
    constexpr std::uint8_t kFirstJpegMarker = 0xC0;

    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    for (const auto& [bytes, type] : kSignatures) {
        if (text.starts_with(bytes))
            return type;
    }

    if (text.starts_with("\xFF\xD8\xFF") && head.size() > 3 && head[3] >= kFirstJpegMarker)
        return ImgTypeId::JPG;
    // Having no magic number, Targa is only a guess by plausibility, so it must come after the
    // exact signatures.
    if (looksLikeTGA(head))
        return ImgTypeId::TGA;
    if (parsePSDHeader(head))
        return ImgTypeId::PSD;
    return std::nullopt;
}
