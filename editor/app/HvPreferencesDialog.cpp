/*
 * Shows four preference checkboxes loaded from HvSettings and writes them back only when OK is
 * pressed; Cancel rejects without touching the settings. Labels are set in retranslate, which runs
 * at construction and again on every language change, so the dialog follows a translator switch
 * while it is open.
 */
#include "HvPreferencesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QVBoxLayout>

#include "HvSettings.h"

// The customize and title hints ask for a title bar without the default title-bar buttons. Every
// child is parented to the dialog or to the group box, so Qt deletes them with the dialog.
HvPreferencesDialog::HvPreferencesDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_misc(new QGroupBox(this))
    , m_tooltips(new QCheckBox(m_misc))
    , m_autoUpdate(new QCheckBox(m_misc))
    , m_style(new QCheckBox(m_misc))
    , m_presetPreview(new QCheckBox(m_misc))
{
    setObjectName(QStringLiteral("HvPreferencesDialog"));
    setModal(true);
    auto *boxes = new QVBoxLayout(m_misc);
    for (QCheckBox *box : {m_tooltips, m_autoUpdate, m_style, m_presetPreview})
        boxes->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_misc);
    layout->addWidget(buttons);
    // SetFixedSize locks the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::accepted, this, &HvPreferencesDialog::okClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Three settings are integer flags that count as on only when exactly 1; the preset preview is
    // a boolean that defaults to true.
    m_tooltips->setChecked(HvSettings::flag(HvSettings::enableTooltip) == 1);
    m_autoUpdate->setChecked(HvSettings::flag(HvSettings::enableAutoUpdate) == 1);
    m_style->setChecked(HvSettings::flag(HvSettings::useHalvaneStyle) == 1);
    m_presetPreview->setChecked(HvSettings::boolean(HvSettings::showPresetPreviewAtStartup, true));
    retranslate();
}

void HvPreferencesDialog::okClicked()
{
    // Flags go back as 1 or 0, matching how the constructor reads them.
    HvSettings::setValue(HvSettings::enableTooltip, m_tooltips->isChecked() ? 1 : 0);
    HvSettings::setValue(HvSettings::enableAutoUpdate, m_autoUpdate->isChecked() ? 1 : 0);
    HvSettings::setValue(HvSettings::useHalvaneStyle, m_style->isChecked() ? 1 : 0);
    HvSettings::setValue(HvSettings::showPresetPreviewAtStartup, m_presetPreview->isChecked());
    accept();
}

void HvPreferencesDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void HvPreferencesDialog::retranslate()
{
    setWindowTitle(tr("Preferences"));
    m_misc->setTitle(tr("Misc."));
    m_tooltips->setText(tr("Enable Tooltips"));
    m_autoUpdate->setText(tr("Enable Auto-Update"));
    m_style->setText(tr("Use HalvaneLabs Style"));
    m_presetPreview->setText(tr("Show Preset Preview At Start-up"));
}
