#ifndef HVFILTERUI_H
#define HVFILTERUI_H

#include <QBoxLayout>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class HVFiltersAndEffectsModule;
class QSpacerItem;
class QWidget;

// The filter's parameter panel: re-runs the filter after a change, reports a run's status,
// resets parameters to their defaults. So far it builds the panel's header; the parameter
// controls are built once their widgets exist.
class HVFilterUI : public QObject
{
    Q_OBJECT

public:
    explicit HVFilterUI(HVFiltersAndEffectsModule *module);
    ~HVFilterUI() override;

    void buildPanel(QWidget *parent, QBoxLayout *layout, int width);
    void reportStatus(int status);
    void rerunFilter();
    void showValue(QString groupKey, QString paramKey, QString type, double value);
    void showToolValue(QString groupKey, QString paramKey, QString type, double value, int id);
    void showChoice(QString groupKey, QString paramKey, QString type, QString format, QString choice);
    void resetParameters(bool rerun);
    void setFeedbackImage(QImage image, QString name);

    // The warning text the panel shows for a status, empty when it shows none.
    static QString statusText(int status);

private:
    void clear();
    void addSpacing(int pixels);

    HVFiltersAndEffectsModule *m_module;
    QPointer<QBoxLayout> m_layout;
    int m_width = 0;
    QList<QPointer<QObject>> m_built; // widgets and layouts made for the panel
    QList<QSpacerItem *> m_spacers;
};

#endif
