/*
 * Declares the abstract interface the editor uses to drive a filter engine: set up and run a
 * filter script from a file, read and change parameter values by group key and parameter, hand in
 * the input, mask and output images, and build the parameter panel. HVFiltersAndEffectsModule is
 * the implementation shown.
 */
#ifndef HVFILTERMODULEINTERACE_H
#define HVFILTERMODULEINTERACE_H

#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QString>
#include <QVector>

#include "FilterInfo.h"
#include "HVPImage.h"
#include "ParameterGroup.h"

class QBoxLayout;
class QWidget;

// What the rest of the editor asks of the filter engine.
class HVFilterModuleInterace
{
public:
    virtual ~HVFilterModuleInterace() {}
    // The int results are status codes: in the module, 1 on success, 13 when the processing state
    // refuses the call and 15 on a script error.
    virtual int setupFilter(QFileInfo file) = 0;
    virtual int doFilter(QFileInfo file) = 0;
    virtual ParameterGroupMap parameterGroups() = 0;
    virtual ParameterGroupMap parameterSnapshot() = 0;
    virtual QMap<QString, QFileInfo> filterList() = 0;
    virtual void setParameterText(QString groupKey, QString param, QString text) = 0;
    virtual void setParameterValueWithId(QString groupKey, QString param, int id, double value) = 0;
    virtual void setParameterValue(QString groupKey, QString param, double value) = 0;
    virtual void setImages(QVector<HVPImage *> inputs, QVector<HVPImage *> masks, QVector<HVPImage *> outputs) = 0;
    virtual FilterInfo filterInfo() = 0;
    virtual void buildPanel(QWidget *parent, QBoxLayout *layout, int width) = 0;
    virtual void applyParameterValues(ParameterGroupMap groups) = 0;
    virtual QString parameterType(QString groupKey, QString param) = 0;
    virtual void setProgressRecord(HVEngineProgress *record) = 0;
    virtual void setFeedbackImage(QImage image, QString name) = 0;
    virtual void resetParameters(bool rerun) = 0;
    virtual void setQuiet(bool quiet) = 0;
};

#endif
