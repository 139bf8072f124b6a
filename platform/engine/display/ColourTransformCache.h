#ifndef HV_ENGINE_COLOUR_TRANSFORM_CACHE_H
#define HV_ENGINE_COLOUR_TRANSFORM_CACHE_H

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <lcms2.h>

namespace hvengine {

// Little CMS transforms from a source profile to a monitor profile, for the display conversion.
// Building a transform costs far more than converting a preview, so transforms are kept, keyed by
// the profiles' bytes and the input sample format, and shared by every call and thread.
//
// A profile that is absent, unreadable or not an RGB profile counts as sRGB: the photo is still
// shown, as it would be without colour management. Equal profiles need no transform (null).
class ColourTransformCache
{
public:
    enum class Input { Rgb8, Rgb16 };

    static ColourTransformCache &instance();

    // The transform from `source` to `monitor` for RGB input of the given kind into BGRA 8-bit,
    // or null when the two profiles are the same (the samples are shown as they are).
    std::shared_ptr<void> transform(const uint8_t *source, int32_t sourceLength, const uint8_t *monitor,
                                    int32_t monitorLength, Input input);

private:
    ColourTransformCache() = default;
    static std::shared_ptr<void> build(const std::string &source, const std::string &monitor, Input input);
    static cmsHPROFILE openRgbProfile(const std::string &bytes);

    struct Entry {
        std::string key;
        std::shared_ptr<void> transform;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
};

} // namespace hvengine

#endif
