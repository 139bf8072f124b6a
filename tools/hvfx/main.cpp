// hvfx: runs one effect of the effect plug-in on an image file, the way the editor runs it, and
// with --repeat measures it against a plain copy of the same pixels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "HvImageFile.h"
#include "HvImageFileError.h"
#include "HvfxEffect.h"
#include "HvfxError.h"
#include "HvfxOptions.h"
#include "HvfxPlanarImage.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a Qt path to the local 8-bit file-name encoding, because the image reader and writer
// take std::string paths; error messages also use this form so they name files the same way.
std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// The file's pixels; a failure names the file when the reader's text does not.
HvRasterImage readImage(const QString &path)
{
    const std::string file = localPath(path);
    try {
        return HvImageFile::read(file);
    } catch (const HvImageFileError &error) {
        const std::string text = error.what();
        // If the reader's message already contains the path, it is passed on unchanged. Otherwise
        // a message such as "bad header" becomes "Cannot read in.png: bad header".
        throw HvfxError(text.find(file) != std::string::npos ? text : "Cannot read " + file + ": " + text);
    }
}

// Reads the second image or mask and refuses it unless it has the input's width and height. For a
// 10 x 10 mask and a 40 x 30 input the message ends "is 10 x 10, the image 40 x 30." This error
// uses the default exit code, not Usage.
HvRasterImage readSameSize(const QString &path, const HvRasterImage &input, const char *what)
{
    HvRasterImage image = readImage(path);
    if (image.width() != input.width() || image.height() != input.height())
        throw HvfxError(std::string("The ") + what + " " + localPath(path) + " is " + std::to_string(image.width())
                        + " x " + std::to_string(image.height()) + ", the image " + std::to_string(input.width())
                        + " x " + std::to_string(input.height()) + ".");
    return image;
}

// Progress callback handed to the engine: it ignores its arguments and answers 1 on every call, so
// nothing in hvfx interrupts a run.
int32_t keepGoing(int32_t, int32_t, void *)
{
    return 1;
}

// Turns an engine status into words for the failure message; a status not listed is still
// reported, as unknown.
std::string statusMeaning(int status)
{
    switch (status) {
    case HV_STATUS_NOT_FOUND: return "effect not in the plug-in";
    case HV_STATUS_LIBRARY_NOT_LOADED: return "engine library not loadable";
    case HV_STATUS_FUNCTION_MISSING: return "engine function missing";
    case HV_STATUS_ENGINE_FAILURE: return "engine failure";
    case HV_STATUS_STOPPED: return "stopped";
    default: return "unknown status";
    }
}

// Takes its argument by value, so sorting leaves the caller's times alone. {3, 1, 2} sorts to {1,
// 2, 3}, giving middle 1 and result 2; {4, 1, 3, 2} gives middle 2 and (2 + 3) / 2 = 2.5. Callers
// pass at least one value, because run times at least one pass and copyMilliseconds is reached
// only with repeat above zero.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median time of one plain copy of the input's planes, the scale effect times are read on.
double copyMilliseconds(const HvfxPlanarImage &image, int repeat)
{
    // Filling the buffer with 1 writes every byte before the clock starts, so first-touch cost of
    // the allocation is not timed as copy.
    std::vector<uint8_t> destination(image.byteSize(), 1);
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const Clock::time_point start = Clock::now();
        std::memcpy(destination.data(), image.bytes(), image.byteSize());
        times.push_back(millisecondsSince(start));
    }
    // Reading one copied byte through a volatile keeps the copies from being dropped as unused
    // work.
    volatile uint8_t sink = destination[destination.size() / 2];
    (void)sink;
    return median(times);
}

// What the output file keeps of the input file: everything when nothing but pixels changed,
// else the colour profile when the output has the input's kind of colour.
HvImageMetadata outputMetadata(const HvRasterImage &input, const HvRasterImage &output, HvImageFileFormat format)
{
    // Same format, channel count and sample depth mean only pixels changed, so the input's
    // metadata is reused whole.
    if (format == input.metadata.format && output.channels() == input.channels()
        && output.bitsPerSample() == input.bitsPerSample())
        return input.metadata;
    HvImageMetadata metadata;
    metadata.format = format;
    // Otherwise only the format is set, and the colour profile is kept only when the colour
    // channel counts match. A grey output from a colour input therefore gets no profile.
    if (output.colourChannels() == input.colourChannels())
        metadata.iccProfile = input.metadata.iccProfile;
    return metadata;
}

int run(const HvfxOptions &options)
{
    // The format comes from the suffix alone and is checked before the plug-in is loaded or any
    // file is read, so a bad suffix is a usage error that touches nothing.
    const HvImageFileFormat outputFormat = HvImageFile::formatOfSuffix(localPath(options.output));
    if (outputFormat == HvImageFileFormat::Unknown)
        throw HvfxError("Cannot tell the format of " + localPath(options.output)
                            + " from its suffix (png, jpg, jpeg, tif, tiff).",
                        HvfxError::Usage);

    // The plug-in library is looked for in the directory of the hvfx executable.
    HvfxEffect effect(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libglintplugin.so")),
                      options.effect);
    for (const auto &parameter : options.parameters)
        effect.set(parameter.first, parameter.second);
    if (!options.customMask.isEmpty())
        effect.setMaskFilename(options.customMask);

    const HvRasterImage input = readImage(options.input);
    // A --depth of 0 means not given, so the records take the input's own sample depth.
    const int bits = options.depth ? options.depth : input.bitsPerSample();
    const std::unique_ptr<HvfxPlanarImage> image = HvfxPlanarImage::colourOf(input, bits);
    std::unique_ptr<HvfxPlanarImage> second;
    if (!options.second.isEmpty())
        second = HvfxPlanarImage::colourOf(readSameSize(options.second, input, "second image"), bits);
    // Without --mask, a mask of the input's size holding 255 everywhere is used.
    const std::unique_ptr<HvfxPlanarImage> mask =
        options.mask.isEmpty() ? HvfxPlanarImage::filledMask(input.width(), input.height(), 255)
                               : HvfxPlanarImage::maskOf(readSameSize(options.mask, input, "mask"));

    HVEffectInputs inputs;
    // The effect always gets two image slots; without --second the first image fills both.
    inputs.images = {image->record(), second ? second->record() : image->record()};
    inputs.masks = {mask->record()};
    // Zeroing the progress block and the output record leaves every field not set here at zero
    // when the engine reads or fills them.
    std::memset(&inputs.progress, 0, sizeof inputs.progress);
    inputs.progress.stepProgress = 100000;
    inputs.progress.progressScale = 100000;
    inputs.progress.progressCallback = keepGoing;
    HVPImage output;
    std::memset(&output, 0, sizeof output);
    QVector<HVPImage *> outputs = {&output};
    HVEffectPluginIO io = {&inputs, &outputs};

    // Without --repeat the effect runs once. Every run reuses the same io, so the record left by
    // the last run is the one converted and written.
    const int runs = std::max(1, options.repeat);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        const int status = effect.apply(&io);
        times.push_back(millisecondsSince(start));
        // The engine's error text is read before the output is released. The message ends with
        // that text, or with a full stop when there is none.
        if (status != HV_STATUS_SUCCESS) {
            const QString text = effect.errorText();
            effect.release(&output);
            throw HvfxError("The effect \"" + options.effect.toStdString() + "\" failed with status "
                            + std::to_string(status) + " (" + statusMeaning(status) + ")"
                            + (text.isEmpty() ? std::string(".") : ": " + text.toStdString()));
        }
    }

    HvRasterImage result;
    try {
        // JPEG output is always 8 bits; other formats are 16 bits only when the returned record
        // carries the 16-bit layout flag.
        const int outputBits = outputFormat == HvImageFileFormat::Jpeg ? 8 : ((output.type & HVP_LAYOUT_16BIT_FLAG) ? 16 : 8);
        // Passing the input lets toRaster rejoin its alpha; JPEG gets nullptr, so no alpha is
        // kept.
        const bool keepAlpha = outputFormat != HvImageFileFormat::Jpeg;
        result = HvfxPlanarImage::toRaster(output, outputBits, keepAlpha ? &input : nullptr);
    } catch (...) {
        effect.release(&output);
        throw;
    }
    effect.release(&output);
    result.metadata = outputMetadata(input, result, outputFormat);
    HvImageFile::write(result, localPath(options.output));

    // The ratio is the effect median over the copy median. It is printed as 0 when the copy
    // measured 0 ms, which avoids a division by zero.
    if (options.repeat > 0) {
        const double effectMs = median(times);
        const double copyMs = copyMilliseconds(*image, options.repeat);
        std::printf("effect_ms=%.3f copy_ms=%.3f ratio=%.2f\n", effectMs, copyMs, copyMs > 0 ? effectMs / copyMs : 0.0);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    try {
        // mid(1) drops the program name before parsing.
        return run(HvfxOptions::parse(application.arguments().mid(1)));
    } catch (const HvfxError &error) {
        std::fprintf(stderr, "hvfx: %s\n", error.what());
        return error.exitCode();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "hvfx: %s\n", error.what());
        return HvfxError::Failure;
    }
}
