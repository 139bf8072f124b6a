/*
 * Records how the image data drives the filter module. Each run counts itself, keeps the file and
 * whether quiet mode was on, then runs the test's `process` function, which is copyWithMark by
 * default. Snapshots are rebuilt on every call and the previous groups are deleted, so groups from
 * an earlier snapshot do not outlive the next one. The destructor deletes the last set.
 */
#include "FakeFilterModule.h"

#include <cstring>

#include "hviglint10.h"

FakeFilterModule::~FakeFilterModule()
{
    qDeleteAll(m_snapshot);
}

int FakeFilterModule::doFilter(QFileInfo file)
{
    ++runs;
    lastFile = file;
    quietDuringRun = m_quiet;
    // With `process` emptied, a run reports success with 1 and touches no image.
    return process ? process() : 1;
}

void FakeFilterModule::setImages(QVector<HVPImage *> in, QVector<HVPImage *> m, QVector<HVPImage *> out)
{
    inputs = in;
    masks = m;
    outputs = out;
}

ParameterGroupMap FakeFilterModule::parameterSnapshot()
{
    qDeleteAll(m_snapshot);
    m_snapshot.clear();
    // The group is owned by m_snapshot. The map keys carry a digit prefix ('1Star', '1Gain') while
    // the records hold the plain names.
    auto *group = new ParameterGroup;
    group->name = QStringLiteral("Star");
    ParameterRecord gainRecord;
    gainRecord.name = QStringLiteral("Gain");
    gainRecord.type = QStringLiteral("slider");
    gainRecord.currentValue = gain;
    group->parameters.insert(QStringLiteral("1Gain"), gainRecord);
    m_snapshot.insert(QStringLiteral("1Star"), group);
    return m_snapshot;
}

void FakeFilterModule::applyParameterValues(ParameterGroupMap groups)
{
    // A map without the '1Star' group records nothing. A group lacking '1Gain' records the value
    // of a default-constructed record.
    const ParameterGroup *group = groups.value(QStringLiteral("1Star"));
    if (group)
        appliedGains << group->parameters.value(QStringLiteral("1Gain")).currentValue;
}

int FakeFilterModule::copyWithMark()
{
    // 15 means no images were handed over and 6 means the engine copy failed. Both are this fake's
    // own failure codes.
    if (inputs.isEmpty() || outputs.isEmpty())
        return 15;
    const HVPImage *in = inputs.first();
    const int32_t region[5] = {1, 0, 0, int32_t(in->width), int32_t(in->height)};
    if (hvHVPImageROIcopy(in, region, outputs.first()) != 1)
        return 6;
    HVPImage *out = outputs.first();
    // A sample is 2 bytes in a 16-bit layout and 1 byte otherwise. Zeroing the first sample of
    // each plane makes pixel (0, 0) black.
    const size_t sample = (out->type & HVP_LAYOUT_16BIT_FLAG) ? 2 : 1;
    std::memset(out->plane0, 0, sample);
    std::memset(out->plane1, 0, sample);
    std::memset(out->plane2, 0, sample);
    return 1;
}
