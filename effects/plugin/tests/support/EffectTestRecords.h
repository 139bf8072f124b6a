#ifndef EFFECTTESTRECORDS_H
#define EFFECTTESTRECORDS_H

#include <QHash>
#include <QStringList>
#include <QVector>

#include "HVEffectInterface.h"
#include "RecordedCall.h"

// The records of one effect step as the editor builds them: a first and a second image, a mask,
// an empty output and the progress record, all zero-filled. The first image is a reduced region
// of a bigger parent, so that sizes and region sizes differ. Also writes recorded engine calls
// as text with these records named.
class EffectTestRecords
{
public:
    static constexpr uint32_t kWidth = 1000;
    static constexpr uint32_t kHeight = 800;
    static constexpr uint32_t kRegionWidth = 4000;
    static constexpr uint32_t kRegionHeight = 3000;

    EffectTestRecords();
    EffectTestRecords(const EffectTestRecords &) = delete;
    EffectTestRecords &operator=(const EffectTestRecords &) = delete;

    HVEffectPluginIO *io() { return &m_io; }

    // Zero-fills `image` and makes it a whole caller-owned image of that layout and size, with no
    // planes yet: its own parent, decimation 1, its region its full size.
    static void setWholeImage(HVPImage &image, uint32_t type, uint32_t width, uint32_t height);
    // The names of the functions called, in order.
    static QStringList functionsOf(const QVector<RecordedCall> &calls);

    // Names another record for describe() (e.g. a feedback image).
    void name(const void *pointer, const QString &name);

    // One line per call, e.g. "hvTemperature(P, I0, O, 5500)". Records are written P, I0, I1,
    // M, O or by name(); other addresses as #1, #2, ... in the order they first appear across
    // `calls`; null as null; floats to six significant digits; text quoted; arrays bracketed.
    QStringList describe(const QVector<RecordedCall> &calls) const;

    HVPImage parent;
    HVPImage input;
    HVPImage second;
    HVPImage mask;
    HVPImage output;
    HVEffectInputs inputs;
    QVector<HVPImage *> outputs;

private:
    HVEffectPluginIO m_io;
    QHash<const void *, QString> m_names;
};

#endif
