/*
 * Keeps up to eight Little CMS transforms, ordered by last use and guarded by one mutex, in the
 * process-wide instance. transform returns null at once when the two profiles' bytes are equal.
 * Otherwise a hit moves to the front, and a miss is built by build and pushed to the front, which
 * drops the least recently used entry.
 */
#include "ColourTransformCache.h"

namespace hvengine {

namespace {
constexpr size_t kMaxEntries = 8;

std::string bytesOf(const uint8_t *data, int32_t length)
{
    // A null pointer or a non-positive length gives an empty string, which openRgbProfile treats
    // as no profile.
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

std::shared_ptr<void> ColourTransformCache::build(const std::string &source, const std::string &monitor,
                                                  Input input)
{
    cmsHPROFILE in = openRgbProfile(source);
    cmsHPROFILE out = openRgbProfile(monitor);
    if (!in && !out)
        return nullptr;
    if (!in)
        in = cmsCreate_sRGBProfile();
    if (!out)
        out = cmsCreate_sRGBProfile();
    // No one-pixel cache: the transform is used from several threads at once.
    cmsHTRANSFORM t = cmsCreateTransform(in, input == Input::Rgb16 ? TYPE_RGB_16 : TYPE_RGB_8, out, TYPE_BGRA_8,
                                         INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
    // Little CMS allows the profiles to be closed once the transform exists.
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    if (!t)
        return nullptr;
    // Shared ownership keeps an evicted transform alive for callers still converting with it.
    return std::shared_ptr<void>(t, [](void *p) { cmsDeleteTransform(p); });
}

std::shared_ptr<void> ColourTransformCache::transform(const uint8_t *source, int32_t sourceLength,
                                                      const uint8_t *monitor, int32_t monitorLength, Input input)
{
    const std::string src = bytesOf(source, sourceLength);
    const std::string mon = bytesOf(monitor, monitorLength);
    if (src == mon)
        return nullptr;
    // The sample format leads the key, and the source length before ':' keeps the split between
    // source and monitor bytes unambiguous.
    std::string key(1, input == Input::Rgb16 ? '\x10' : '\x08');
    key += std::to_string(src.size()) + ':' + src + mon;

    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->transform;
        }
    }
    // Built while the lock is held, so concurrent misses wait. A null result is stored too, so an
    // unusable pair is not rebuilt while it stays listed.
    std::shared_ptr<void> t = build(src, mon, input);
    m_entries.push_front(Entry{std::move(key), t});
    if (m_entries.size() > kMaxEntries)
        m_entries.pop_back();
    return t;
}

} // namespace hvengine
