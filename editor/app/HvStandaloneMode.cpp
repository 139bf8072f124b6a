/*
 * Runs the editor on one image file. It loads the hvImageIO library, first from the given folder
 * and then by bare name, resolves its load and save functions, and loads the image into a record.
 * The record's three-sample pixels are split into three int16_t planes, which the main window
 * works on. If the window ends with error code 0, the planes are merged back and the record is
 * saved to the same path. Failures show a numbered error report and return -1.
 */
#include "HvStandaloneMode.h"

#include <QDir>
#include <QLibrary>

#include <memory>
#include <new>
#include <vector>

#include "HVApp.h"
#include "HvErrorReport.h"
#include "HvFilterSettings.h"
#include "HvImProc.h"
#include "HvImageIORecord.h"
#include "HvPlaneConverter.h"
#include "HvTraceLog.h"
#include "MyMainWindow.h"

namespace {

bool recordIsUsable(const HvImageIORecord &record)
{
    // For a depth other than 8 or 16 this can be 0, but the depth test in the return comes first
    // and short-circuits before the division.
    const int bytes = record.bitsPerSample / 8;
    const void *pixels = record.bitsPerSample == 8 ? static_cast<const void *>(record.pixels8)
                                                   : static_cast<const void *>(record.pixels16);
    // Example: an 8-bit record 1000 pixels wide needs a rowStride of at least 3000 bytes, and a
    // 16-bit one needs 6000, so each row holds width pixels of three samples.
    return (record.bitsPerSample == 8 || record.bitsPerSample == 16) && pixels && record.width > 0
        && record.height > 0 && record.width <= record.rowStride / (3 * bytes);
}

} // namespace

HvStandaloneMode::HvStandaloneMode(HVApp &app, HvTraceLog &log, HvImProc &context, HvErrorReport &report,
                                   const QString &libraryFolder)
    : m_app(app), m_log(log), m_context(context), m_report(report), m_libraryFolder(libraryFolder)
{
}

const char *HvStandaloneMode::imagePath(int argc, char **argv)
{
    // With exactly one argument the path is argv[1], with more it is argv[2], and with none it is
    // null, which load receives as it is.
    if (argc == 2)
        return argv[1];
    return argc > 2 ? argv[2] : nullptr;
}

int HvStandaloneMode::run(int argc, char **argv)
{
    HvImageIORecord record {};
    // QLibrary adds the platform's prefix and suffix to the base name, for example libhvImageIO.so
    // on Linux.
    QLibrary library(QDir(m_libraryFolder).filePath(QStringLiteral("hvImageIO")));
    m_log.trace("HQ-Main() - Image IO start to load hvImageIO dll", "begin");
    if (!library.load()) {
        // The second try uses the bare name, which the system's library search path resolves.
        library.setFileName(QStringLiteral("hvImageIO"));
        if (!library.load()) {
            m_report.show(2002, QStringLiteral("Library Not Loaded"), library.errorString());
            return -1;
        }
    }
    // Both entry points must resolve; a library missing either is refused with 2001.
    const auto load = reinterpret_cast<HvImageLoadFunction>(library.resolve("hvImageLoad"));
    const auto save = reinterpret_cast<HvImageSaveFunction>(library.resolve("hvImageSave"));
    if (!load || !save) {
        m_log.trace("HQ-Main() - Image IO module loading failed", "end");
        m_report.show(2001, tr("Image IO module loading failed"), QString());
        return -1;
    }

    const char *path = imagePath(argc, argv);
    int loaded = -1;
    // The library may throw a C string or anything else; both become report 2004 with the library
    // unloaded, so no exception leaves run.
    try {
        loaded = load(path, &record, argv, 0);
    } catch (const char *text) {
        m_report.show(2004, QStringLiteral("Cannot Load Image"), QString::fromLocal8Bit(text));
        library.unload();
        m_log.trace("HQ-Main() - Image IO image loading failed", "end");
        return -1;
    } catch (...) {
        m_report.show(2004, QStringLiteral("Cannot Load Image"), QString());
        library.unload();
        m_log.trace("HQ-Main() - Image IO image loading failed", "end");
        return -1;
    }
    // A record the library claims to have filled but that cannot be walked is no image either.
    if (loaded != 0 || !recordIsUsable(record)) {
        m_log.trace("HQ-Main() - Image IO image loading failed", "end");
        m_report.show(2003, QStringLiteral("Cannot Load Image"), QString());
        library.unload();
        return -1;
    }

    // The image's ICC profile goes to the processing context before the window is built.
    m_context.setSourceProfile(record.iccProfile, record.iccLength);
    // 1 for 8-bit and 3 for 16-bit; the window receives this as its image type.
    const int imageTypeCode = record.bitsPerSample == 8 ? 1 : 3;
    // Row pitch in bytes of one int16_t plane: 2 bytes per pixel, e.g. 2000 for a width of 1000;
    // both split and merge use it.
    const int rowBytes = 2 * record.width;
    std::vector<int16_t> planes[3];
    try {
        // width times height is computed in size_t so a large image cannot overflow int; a failed
        // allocation becomes report 2004 naming the size.
        for (std::vector<int16_t> &plane : planes)
            plane.resize(size_t(record.width) * size_t(record.height));
    } catch (const std::bad_alloc &) {
        m_report.show(2004, QStringLiteral("Cannot Load Image"),
                      tr("Not enough memory for an image of %1 x %2 pixels.").arg(record.width).arg(record.height));
        library.unload();
        return -1;
    }
    int16_t *const planePointers[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    HvPlaneConverter::split(record, planePointers, rowBytes);

    const HvFilterSettings settings = HvFilterSettings::standAloneDefaults();
    // The planes go in as byte pointers with the row pitch, and merge later reads the same buffers
    // back.
    auto window = std::make_unique<MyMainWindow>(
        reinterpret_cast<uint8_t *>(planePointers[0]), reinterpret_cast<uint8_t *>(planePointers[1]),
        reinterpret_cast<uint8_t *>(planePointers[2]), rowBytes, record.width, record.height, imageTypeCode,
        &settings);
    // The application must not reach the window once it is gone, whichever way the run ends.
    struct Registration {
        HVApp &app;
        // Declared after window, so it is destroyed first and the application's pointer is cleared
        // before the window is deleted.
        ~Registration() { app.setMainWindow(nullptr); }
    } registration {m_app};
    window->showMaximized();
    window->raise();
    m_app.setMainWindow(window.get());
    // The event loop runs only if preprocessing succeeds; otherwise control falls straight to the
    // error-code check.
    if (window->doPreProcessing(1))
        m_app.exec();

    // A non-zero window error code skips merge and save, but the run still returns 0.
    if (window->errorCode() == 0) {
        HvPlaneConverter::merge(planePointers, rowBytes, record);
        // The swap with an empty vector releases each plane's memory before the library writes the
        // file.
        for (std::vector<int16_t> &plane : planes)
            std::vector<int16_t>().swap(plane);
        try {
            save(path, &record, 0);
        } catch (const char *text) {
            m_log.trace("HQ-Main() - Image IO image saving failed", text);
            m_report.show(2004, QStringLiteral("Cannot Save Image"), QString::fromLocal8Bit(text));
            library.unload();
            return -1;
        } catch (...) {
            m_report.show(2004, QStringLiteral("Cannot Save Image"), QString());
            library.unload();
            return -1;
        }
    }
    library.unload();
    return 0;
}
