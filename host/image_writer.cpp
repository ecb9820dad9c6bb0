/*
 * Saves the channels of an image to one file, or to one file per channel. The setters first
 * collect the image, the corrections and the settings; `write` then picks the channels and wraps
 * them in an image that borrows their pixels. `writeFile` sends that image through one list of
 * steps, whatever the format, into a temporary file that replaces the target at the end. What the
 * user should hear besides an error gathers in `notices`.
 */
#include "host/image_writer.h"

#include "foundation/files/file_replacement.h"
#include "image/region_data.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/file_channels.h"
#include "imagefiles/raw/ri_file.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace host {
namespace {

using namespace TUtils;

/// Makes `copy` an image of some channels of `source`, which lends it the pixels.
void borrowChannels(TNRegionData& copy, const TNRegionData& source, const std::vector<int>& indices)
{
    copy.setRegion(source.getRegion());
    copy.setSetupValue(source.getSetupValue());
    copy.setNumChannels(static_cast<int>(indices.size()));
    // Channel and buffer are dereferenced unchecked, so each index must name a channel that has
    // pixels; `write` picks only such channels. The source must keep its buffers while `copy` is
    // in use.
    for (int i = 0; i < std::ssize(indices); ++i) {
        const Channel& channel = *source.getChannel(indices[i]);
        copy.setChannel(i, channel.type, channel.alias, channel.name, channel.flags);
        copy.getChannel(i)->attachBuffer(*channel.buffer);
    }
}

/// The channel's part of the file's name: every character that is not a letter, a digit or an
/// underscore becomes an underscore.
QString fileNamePart(QString channel)
{
    // The Unicode option keeps letters outside ASCII: without it "Größe" would become "Gr__e".
    // Slashes and dots are replaced too, so a channel's name adds no folder or suffix to the path.
    return channel.replace(
        QRegularExpression(R"(\W)", QRegularExpression::UseUnicodePropertiesOption), "_");
}

/// Every channel that the render's own output file holds, hidden ones included: without the
/// Sorvel channel a loaded file offers no lights to mix.
void chooseSavedChannels(const TNRegionData& image,
                         const std::function<void(const Channel&, int)>& choose)
{
    for (int index = 0; const Channel& channel : image.getChannels()) {
        if (hasPixelsInFile(channel.flags))
            choose(channel, index);
        // Skipped channels count as well, since the index is the position in the whole image.
        ++index;
    }
}

// The steps take the base class, so one list serves both file types. Corrections are set before
// the file is created, the first error ends the work, and an error from closing counts like any
// other.
template <typename File>
ErrorChain writeAs(const char* path, ColCorList correctors,
                   const std::vector<std::function<ErrorChain(RIFileBase&)>>& steps)
{
    File file;
    if (auto error =
            file.setColorCorrections(true, static_cast<int>(correctors.size()), correctors.data()))
        return error;
    if (auto error = file.Create(path))
        return error;
    for (const auto& step : steps) {
        if (auto error = step(file))
            return error;
    }
    return file.Close();
}

} // namespace

ChannelFileNames nameChannelFiles(const QString& target, const std::vector<QString>& channels)
{
    const QFileInfo file(target);
    const auto pathFor = [&](const QString& part) {
        // Only the last suffix is split off: "shot.v2.exr" with the part "Alpha" gives
        // "shot.v2.Alpha.exr".
        return file.path() + '/' + file.completeBaseName() + '.' + part + '.' + file.suffix();
    };

    // A channel whose name needs no change keeps it, whatever the order: names that meet once
    // their punctuation is replaced give way, with a number.
    ChannelFileNames files;
    // Sized in advance because the two passes fill it out of order, while `paths[i]` must belong
    // to `channels[i]`.
    files.paths.resize(channels.size());
    QSet<QString> taken;
    // For "A B" and "A_B", the first pass gives "A_B" its own name. The second finds that name
    // taken, saves "A B" under "A_B_2" and adds a notice.
    for (const bool kept : {true, false}) {
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const QString part = fileNamePart(channels[i]);
            if ((part == channels[i]) != kept)
                continue;

            QString unique = part;
            for (int number = 2; taken.contains(unique); ++number)
                unique = part + '_' + QString::number(number);
            taken.insert(unique);
            files.paths[i] = pathFor(unique).toStdString();
            if (unique != part) {
                files.notices.append(QString("The channel \"%1\" is saved as %2, since %3 is "
                                             "another channel's")
                                         .arg(channels[i], pathFor(unique), pathFor(part)));
            }
        }
    }
    return files;
}

PluginInterface* ImageWriter::getInterface(InterfaceID id)
{
    // The casts select the base through which each pointer is reached, since the bases have
    // interface IDs of their own. Through these interfaces a caller finds the private setters.
    PluginInterface* const offered[] = {static_cast<RawImageSettings*>(this),
                                        static_cast<WriterExtraSettings*>(this),
                                        static_cast<WriterFurtherSettings*>(this)};
    for (PluginInterface* candidate : offered) {
        if (candidate->getInterfaceID() == id)
            return candidate;
    }
    return nullptr;
}

ErrorChain ImageWriter::write(const char* target, int /*frame*/, PixelBufferInterface& pixels,
                              int /*flags*/, int /*value*/)
{
    if (!image)
        return makeError("host::ImageWriter::write", -1, "There is no image to save.");

    const int only = pixels.getRestrictedChannel();
    std::vector<int> chosen;
    const auto choose = [&](const Channel& channel, int index) {
        // A negative `only` means no restriction. With `only` at 3, channel 3 is taken and the
        // alpha channel comes along. Channels without a buffer are left out, as `borrowChannels`
        // relies on one.
        if (image->getChannelBuffer(index) &&
            (only < 0 || index == only || channel.alias == kAliasAlpha))
            chosen.push_back(index);
    };
    // A single file takes hidden channels too; the other modes save just the visible ones.
    if (mode == kelm::SaveMode::SingleFile)
        chooseSavedChannels(*image, choose);
    else
        image->enumVisibleChannels(choose);

    TNRegionData content;
    if (mode != kelm::SaveMode::SeparateFiles) {
        borrowChannels(content, *image, chosen);
        return writeFile(target, content);
    }

    std::vector<QString> names;
    for (const int index : chosen)
        names.push_back(QString::fromUtf8(image->getChannel(index)->name.ptr()));
    // Names are settled for all the files together, before the first is written, because whether
    // two of them meet depends on the whole set.
    const ChannelFileNames files = nameChannelFiles(QString::fromUtf8(target), names);
    notices = files.notices;

    for (std::size_t i = 0; i < chosen.size(); ++i) {
        borrowChannels(content, *image, {chosen[i]});
        // The first failure ends the loop, so `i` is also the number of files already written.
        if (auto error = writeFile(files.paths[i], content))
            return stopSeparateFiles(std::move(error), files.paths, i);
    }
    return {};
}

/// The files before the one that failed stay written: the user hears each of them, and the error
/// says which file was not written and how many were not tried.
ErrorChain ImageWriter::stopSeparateFiles(ErrorChain cause, const std::vector<std::string>& paths,
                                          std::size_t failed)
{
    for (std::size_t i = 0; i < failed; ++i)
        notices.append("Saved " + QString::fromStdString(paths[i]));

    // The format's %d reads an int, so the sizes must be converted. If the third of five files
    // fails, `failed` is 2 and the text says 2 of 5 saved, with 5 - 2 - 1 = 2 not tried.
    const auto count = [](std::size_t files) { return static_cast<int>(files); };
    return wrapError(std::move(cause), "host::ImageWriter::write", -1,
                     "Saved %d of %d channel files: \"%s\" was not saved, and the %d after it "
                     "were not tried",
                     count(failed), count(paths.size()), paths[failed].c_str(),
                     count(paths.size() - failed - 1));
}

ErrorChain ImageWriter::writeFile(const std::string& path, const TNRegionData& content) const
{
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    // Refused before any file is begun. The suffix was lowered first, so "OUT.EXR" passes.
    if (suffix != "exr" && suffix != "tnimg")
        return makeError("host::ImageWriter::writeFile", -1,
                         "This host writes only .exr and .tnimg files.");

    // The order is that of the file: header, then the description of the image, and the pixels
    // last. The lambdas refer to `content` and to this object, so they must not be kept beyond
    // this call.
    const std::vector<std::function<ErrorChain(RIFileBase&)>> steps = {
        [&](auto& file) { return file.WriteHeader(bitDepth); },
        [&](auto& file) {
            return file.WTResolution(content.getWidth(), content.getHeight(), pixelAspect);
        },
        [&](auto& file) { return file.WTRenderRegion(settings.region); },
        [&](auto& file) { return file.WTChannelInfo(&content); },
        [&](auto& file) { return file.WTCameraInfo(settings.camera); },
        [&](auto& file) { return file.WTSceneInfo(settings.sceneInfo); },
        [&](auto& file) { return file.WTExtraAttributes(settings.extraAttributes.ptr()); },
        [&](auto& file) { return file.WTTovanInfo(settings.rendererInfo); },
        [&](auto& file) { return file.WTRegion(&content, -1, kRIColorCorrected, 0, nullptr); },
    };

    // The steps write to the temporary path, and `commit` is reached only when they all succeed,
    // so a failed step does not put a half-written file in the target's place.
    FileReplacement replacement;
    ErrorChain error = replacement.begin(path);
    if (!error) {
        const auto writeSteps = suffix == "tnimg" ? writeAs<RIFile> : writeAs<ExrFile>;
        error = writeSteps(replacement.temporaryPath(), correctors, steps);
    }
    if (!error)
        error = replacement.commit();
    // Reached by a failure at any stage: beginning, writing or committing.
    if (error)
        return wrapError(replacement.namingTarget(error), "host::ImageWriter::writeFile", -1,
                         "Cannot write %s", path.c_str());
    return {};
}

} // namespace host
