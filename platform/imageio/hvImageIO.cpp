// The exported entry points of libhvImageIO.so, loaded by name by the editor.

#include <new>
#include <string>

#include "HvImageFile.h"
#include "HvImageFileError.h"
#include "HvImageIORecord.h"
#include "HvLoadedImageStore.h"
#include "HvRecordConverter.h"

namespace {

// A function-local static, built on the first call and kept for the life of the library, so loaded
// images outlive the call that loaded them.
HvLoadedImageStore &store()
{
    static HvLoadedImageStore images;
    return images;
}

// The thrown text must outlive the throw: it stays here until the next failure.
[[noreturn]] void throwText(const std::string &text)
{
    // One buffer per thread, so a failure on one thread cannot overwrite the text another thread
    // is still unwinding with.
    static thread_local std::string lastError;
    lastError = text;
    throw static_cast<const char *>(lastError.c_str());
}

// Only HvImageFileError and std::bad_alloc become thrown text; any other exception passes through
// unchanged.
template <typename Work>
void guarded(Work work)
{
    try {
        work();
    } catch (const HvImageFileError &e) {
        throwText(e.what());
    } catch (const std::bad_alloc &) {
        throwText("Not enough memory for this image.");
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t hvImageLoad(const char *path, HvImageIORecord *record,
                                                                       char ** /*argv*/, int32_t /*flags*/)
{
    // A missing record is the one failure reported by return value rather than as thrown text.
    if (!record)
        return 1;
    if (!path || !*path)
        throwText("No image file was named on the command line.");
    guarded([&] {
        // Adding the image to the store before filling the record lets hvImageSave find it again
        // later through the record's pixel pointer.
        HvLoadedImage &loaded = store().add(HvRecordConverter::toLoaded(HvImageFile::read(path)));
        HvRecordConverter::fillRecord(loaded, *record);
    });
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t hvImageSave(const char *path, HvImageIORecord *record,
                                                                       int32_t /*flags*/)
{
    // Unlike hvImageLoad, a null record is thrown as text here instead of being returned as 1.
    if (!path || !*path || !record)
        throwText("No image file to save to.");
    guarded([&] {
        // Any depth other than 8, such as 12, selects pixels16 as the store lookup key.
        const void *pixels = record->bitsPerSample == 8 ? static_cast<const void *>(record->pixels8)
                                                        : static_cast<const void *>(record->pixels16);
        HvImageFile::write(HvRecordConverter::toRaster(*record, store().find(pixels)), path);
    });
    return 0;
}
