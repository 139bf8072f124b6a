#include "PlaneRecycler.h"

#include <cstdlib>
#include <deque>
#include <mutex>

namespace hvengine {

namespace {
constexpr size_t kSmallest = size_t(1) << 20;  // smaller blocks are cheap to get afresh
constexpr size_t kMostKept = size_t(512) << 20; // a blur of 24 MP holds about five float planes
constexpr size_t kMostBlocks = 12; // a depth of field holds nine planes besides its picture

struct Kept {
    void *pixels;
    size_t bytes;
};

class Store
{
public:
    ~Store()
    {
        for (const Kept &k : m_kept)
            std::free(k.pixels);
    }

    void *take(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            // A block a little larger will do; a much larger one would hold memory idle.
            if (it->bytes >= bytes && it->bytes - bytes <= bytes / 8) {
                void *pixels = it->pixels;
                m_total -= it->bytes;
                m_kept.erase(it);
                return pixels;
            }
        return nullptr;
    }

    void give(void *pixels, size_t bytes)
    {
        if (bytes < kSmallest || bytes > kMostKept) {
            std::free(pixels);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kept.push_front({pixels, bytes});
        m_total += bytes;
        while (m_kept.size() > kMostBlocks || m_total > kMostKept) {
            std::free(m_kept.back().pixels);
            m_total -= m_kept.back().bytes;
            m_kept.pop_back();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<Kept> m_kept; // most recently released first
    size_t m_total = 0;
};

Store &store()
{
    static Store s;
    return s;
}
} // namespace

void *PlaneRecycler::take(size_t bytes)
{
    return store().take(bytes);
}

void PlaneRecycler::give(void *pixels, size_t bytes)
{
    if (pixels)
        store().give(pixels, bytes);
}

} // namespace hvengine
