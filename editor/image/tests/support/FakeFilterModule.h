#ifndef FAKEFILTERMODULE_H
#define FAKEFILTERMODULE_H

#include <QList>

#include <functional>

#include "HVFilterModuleInterace.h"

// A filter module whose processing is a test's function. Its snapshots, like the real module's,
// live only until the next snapshot.
class FakeFilterModule : public HVFilterModuleInterace
{
public:
    ~FakeFilterModule() override;

    int setupFilter(QFileInfo) override { return 1; }
    int doFilter(QFileInfo file) override;
    ParameterGroupMap parameterGroups() override { return m_snapshot; }
    ParameterGroupMap parameterSnapshot() override;
    QMap<QString, QFileInfo> filterList() override { return {}; }
    void setParameterText(QString, QString, QString) override {}
    void setParameterValueWithId(QString, QString, int, double) override {}
    void setParameterValue(QString, QString, double) override {}
    void setImages(QVector<HVPImage *> in, QVector<HVPImage *> m, QVector<HVPImage *> out) override;
    FilterInfo filterInfo() override { return {}; }
    void buildPanel(QWidget *, QBoxLayout *, int) override {}
    void applyParameterValues(ParameterGroupMap groups) override;
    QString parameterType(QString, QString) override { return QStringLiteral("mismatch"); }
    void setProgressRecord(HVEngineProgress *) override {}
    void setFeedbackImage(QImage, QString) override {}
    void resetParameters(bool) override {}
    void setQuiet(bool quiet) override { m_quiet = quiet; }

    // A filter that copies its input into its output through the engine (so the output
    // carries the input's region block), then sets pixel (0, 0) of the output to black.
    int copyWithMark();

    std::function<int()> process = [this] { return copyWithMark(); };
    QVector<HVPImage *> inputs;
    QVector<HVPImage *> masks;
    QVector<HVPImage *> outputs;
    int runs = 0;
    QFileInfo lastFile;
    bool quietDuringRun = false;
    float gain = 0;           // the one parameter a snapshot carries
    QList<float> appliedGains;

private:
    ParameterGroupMap m_snapshot;
    bool m_quiet = false;
};

#endif
