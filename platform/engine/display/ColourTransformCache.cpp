#include "ColourTransformCache.h"

#include "LittleCmsTransform.h"
#include "MatrixShaperTransform.h"

namespace hvengine {

namespace {
constexpr size_t kMaxEntries = 8;

std::string bytesOf(const uint8_t *data, int32_t length)
{
    return data && length > 0 ? std::string(reinterpret_cast<const char *>(data), size_t(length)) : std::string();
}
} // namespace

ColourTransformCache &ColourTransformCache::instance()
{
    static ColourTransformCache cache;
    return cache;
}

cmsHPROFILE ColourTransformCache::openRgbProfile(const std::string &bytes)
{
    if (bytes.empty())
        return nullptr;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (profile && cmsGetColorSpace(profile) != cmsSigRgbData) {
        cmsCloseProfile(profile);
        return nullptr;
    }
    return profile;
}

std::shared_ptr<const DisplayTransform> ColourTransformCache::build(const std::string &source,
                                                                    const std::string &monitor, Input input)
{
    cmsHPROFILE in = openRgbProfile(source);
    cmsHPROFILE out = openRgbProfile(monitor);
    if (!in && !out)
        return nullptr;
    if (!in)
        in = cmsCreate_sRGBProfile();
    if (!out)
        out = cmsCreate_sRGBProfile();
    const bool sixteenBit = input == Input::Rgb16;
    std::shared_ptr<const DisplayTransform> t = MatrixShaperTransform::create(in, out, sixteenBit);
    if (!t)
        t = LittleCmsTransform::create(in, out, sixteenBit);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return t;
}

std::shared_ptr<const DisplayTransform> ColourTransformCache::transform(const uint8_t *source, int32_t sourceLength,
                                                      const uint8_t *monitor, int32_t monitorLength, Input input)
{
    const std::string src = bytesOf(source, sourceLength);
    const std::string mon = bytesOf(monitor, monitorLength);
    if (src == mon)
        return nullptr;
    std::string key(1, input == Input::Rgb16 ? '\x10' : '\x08');
    key += std::to_string(src.size()) + ':' + src + mon;

    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->transform;
        }
    }
    std::shared_ptr<const DisplayTransform> t = build(src, mon, input);
    m_entries.push_front(Entry{std::move(key), t});
    if (m_entries.size() > kMaxEntries)
        m_entries.pop_back();
    return t;
}

} // namespace hvengine
