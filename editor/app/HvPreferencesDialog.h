#ifndef HVPREFERENCESDIALOG_H
#define HVPREFERENCESDIALOG_H

#include <QDialog>

class QCheckBox;
class QGroupBox;

// The four user switches: tooltips, automatic update, the dark style and the preset preview.
class HvPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HvPreferencesDialog(QWidget *parent = nullptr);

public slots:
    void okClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QGroupBox *m_misc;
    QCheckBox *m_tooltips;
    QCheckBox *m_autoUpdate;
    QCheckBox *m_style;
    QCheckBox *m_presetPreview;
};

#endif
