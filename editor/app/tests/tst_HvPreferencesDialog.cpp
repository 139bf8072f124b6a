// The preferences dialog and the four settings it stores.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "HvPreferencesDialog.h"
#include "HvSettings.h"

namespace {

// Finds a check box by its exact text, or returns nullptr when there is none. The check in
// freshSystemShowsEverythingOn catches a missing box before its state is read.
QCheckBox *box(HvPreferencesDialog &dialog, const QString &text)
{
    for (QCheckBox *candidate : dialog.findChildren<QCheckBox *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The tests index this list: 0 tooltips, 1 auto-update, 2 style, 3 preset preview.
const QStringList boxTexts = {QStringLiteral("Enable Tooltips"), QStringLiteral("Enable Auto-Update"),
                              QStringLiteral("Use HalvaneLabs Style"),
                              QStringLiteral("Show Preset Preview At Start-up")};

} // namespace

class tst_HvPreferencesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freshSystemShowsEverythingOn();
    void onlyExactlyOneChecksABox();
    void okStoresTheBoxes();
    void cancelStoresNothing();
};

void tst_HvPreferencesDialog::initTestCase()
{
    // Switches QStandardPaths to its test locations. The organization and application names choose
    // the store that a default-constructed QSettings opens.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("HalvaneLabs"));
    QCoreApplication::setApplicationName(QStringLiteral("halvaneglinteffects"));
}

void tst_HvPreferencesDialog::init()
{
    // Runs before each test function, so each one starts from an empty store.
    QSettings().clear();
}

void tst_HvPreferencesDialog::freshSystemShowsEverythingOn()
{
    HvPreferencesDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("HvPreferencesDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(dialog.findChild<QGroupBox *>()->title(), QStringLiteral("Misc."));
    // The dialog has neither a close button nor a system menu.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    for (const QString &text : boxTexts) {
        QVERIFY2(box(dialog, text), qPrintable(text));
        QVERIFY2(box(dialog, text)->isChecked(), qPrintable(text));
    }
    // Building the dialog and showing its defaults writes no key.
    QVERIFY(QSettings().allKeys().isEmpty());
}

void tst_HvPreferencesDialog::onlyExactlyOneChecksABox()
{
    // A stored 2 and a stored 0 both leave their boxes unchecked, while halvaneStyleOn still reads
    // 2 as true.
    QSettings().setValue(QLatin1String(HvSettings::useHalvaneStyle), 2);
    QSettings().setValue(QLatin1String(HvSettings::enableTooltip), 0);
    HvPreferencesDialog dialog;
    QVERIFY(!box(dialog, boxTexts[2])->isChecked());
    QVERIFY(!box(dialog, boxTexts[0])->isChecked());
    // Start-up reads the same value as a boolean: the dark style stays on.
    QVERIFY(HvSettings::halvaneStyleOn());
    QVERIFY(!HvSettings::tooltipsOn());
}

void tst_HvPreferencesDialog::okStoresTheBoxes()
{
    HvPreferencesDialog dialog;
    box(dialog, boxTexts[1])->setChecked(false);
    box(dialog, boxTexts[3])->setChecked(false);
    // Clicking OK through the button box is what accepts the dialog.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QSettings settings;
    // Three settings are read back as ints 1 or 0; the preset preview is read as a bool.
    QCOMPARE(settings.value(QLatin1String(HvSettings::enableTooltip)).toInt(), 1);
    QCOMPARE(settings.value(QLatin1String(HvSettings::enableAutoUpdate)).toInt(), 0);
    QCOMPARE(settings.value(QLatin1String(HvSettings::useHalvaneStyle)).toInt(), 1);
    QCOMPARE(settings.value(QLatin1String(HvSettings::showPresetPreviewAtStartup)).toBool(), false);
    // A new dialog shows the values stored by the OK above, not the defaults.
    HvPreferencesDialog reopened;
    QVERIFY(!box(reopened, boxTexts[1])->isChecked());
    QVERIFY(box(reopened, boxTexts[2])->isChecked());
}

void tst_HvPreferencesDialog::cancelStoresNothing()
{
    HvPreferencesDialog dialog;
    box(dialog, boxTexts[0])->setChecked(false);
    // Cancel writes nothing, even though a box was changed before it.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(QSettings().allKeys().isEmpty());
}

QTEST_MAIN(tst_HvPreferencesDialog)
#include "tst_HvPreferencesDialog.moc"
