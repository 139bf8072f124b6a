#ifndef HV_ENGINE_LITTLE_CMS_TRANSFORM_H
#define HV_ENGINE_LITTLE_CMS_TRANSFORM_H

#include <memory>

#include "DisplayTransform.h"

namespace hvengine {

// The display conversion done by Little CMS itself; serves every pair of profiles.
class LittleCmsTransform : public DisplayTransform
{
public:
    // Null when Little CMS cannot link the two profiles. `extraFlags` adds cmsFLAGS_* to the
    // display flags (cmsFLAGS_NOOPTIMIZE for the exact, slow reference).
    static std::unique_ptr<LittleCmsTransform> create(cmsHPROFILE source, cmsHPROFILE monitor, bool sixteenBit,
                                                      cmsUInt32Number extraFlags = 0);
    ~LittleCmsTransform() override;
    LittleCmsTransform(const LittleCmsTransform &) = delete;
    LittleCmsTransform &operator=(const LittleCmsTransform &) = delete;

    void convert(const HVPImage *source, HVQtImage *destination, int64_t first, int64_t last) const override;

private:
    explicit LittleCmsTransform(cmsHTRANSFORM transform) : m_transform(transform) {}

    cmsHTRANSFORM m_transform;
};

} // namespace hvengine

#endif
