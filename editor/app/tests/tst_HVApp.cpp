// The application object's key and tooltip rules, and the dark style.

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "HVApp.h"
#include "HvSettings.h"
#include "HvStyle.h"
#include "MyMainWindow.h"

namespace {

// A window whose image interaction can be switched on, to see what the application routes.
class PanningWindow : public MyMainWindow
{
public:
    // A main window with no image: null planes, zero sizes, type 1 and no settings; only the two
    // overrides matter here.
    PanningWindow() : MyMainWindow(nullptr, nullptr, nullptr, 0, 0, 0, 1, nullptr) {}
    bool temporaryPan(bool pressed) override
    {
        // Records each press (true) or release (false) that the application forwards, so tests can
        // check what reached the window.
        calls << pressed;
        // The return tells whether the key is swallowed: once a release switches interaction off,
        // false lets it reach the receiver.
        if (!pressed && endsInteraction)
            active = false;
        return active;
    }
    bool imageInteractionActive() const override { return active; }

    bool active = true;
    bool endsInteraction = false;
    QList<bool> calls;
};

// Counts the key presses and tooltips that reach it.
class Receiver : public QLineEdit
{
public:
    int keys = 0;
    int tips = 0;

protected:
    // Counting happens before passing the event on, so a count shows the event got past the
    // application to the widget.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++keys;
        if (event->type() == QEvent::ToolTip)
            ++tips;
        return QLineEdit::event(event);
    }
};

// The test's main builds an HVApp, so this cast of the instance holds.
HVApp *application()
{
    return static_cast<HVApp *>(QCoreApplication::instance());
}

// Space with its text, the key the application routes to the registered window's temporaryPan.
bool sendKey(QWidget *to, QEvent::Type type)
{
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    return QCoreApplication::sendEvent(to, &event);
}

} // namespace

class tst_HVApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void spaceGoesToTheFocusBeforeAWindowIsRegistered();
    void spaceIsTakenWhileImageInteractionIsActive();
    void spaceReleaseEndsThePan();
    void otherKeysPassThrough();
    void tooltipsFollowTheSetting_data();
    void tooltipsFollowTheSetting();
    void styleColoursAndSliderClicks();
};

void tst_HVApp::initTestCase()
{
    // The windows made here find the build's filters and plug-ins rather than asking for them.
    qputenv("HV_REGISTRY_FILE", (qEnvironmentVariable("HV_BIN_DIR") + "/hvregistry.reg").toLocal8Bit());
    // Test mode points the standard locations at test folders before any setting is cleared.
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
}

void tst_HVApp::cleanup()
{
    // Unregistered after every test, so the next test starts with no window and the application
    // never keeps a pointer to a destroyed stack window.
    application()->setMainWindow(nullptr);
    QSettings().clear();
}

void tst_HVApp::spaceGoesToTheFocusBeforeAWindowIsRegistered()
{
    Receiver receiver;
    // With no registered window the space is delivered as usual.
    sendKey(&receiver, QEvent::KeyPress);
    QCOMPARE(receiver.keys, 1);
}

void tst_HVApp::spaceIsTakenWhileImageInteractionIsActive()
{
    PanningWindow window;
    application()->setMainWindow(&window);
    Receiver receiver;
    // With interaction active, the press goes to temporaryPan(true) and the receiver never sees
    // it.
    sendKey(&receiver, QEvent::KeyPress);
    QCOMPARE(receiver.keys, 0);
    window.active = false;
    // With interaction off, temporaryPan is still asked and returns false, so the key arrives;
    // hence two true calls.
    sendKey(&receiver, QEvent::KeyPress);
    QCOMPARE(receiver.keys, 1);
    QCOMPARE(window.calls, (QList<bool> {true, true}));
}

void tst_HVApp::spaceReleaseEndsThePan()
{
    PanningWindow window;
    application()->setMainWindow(&window);
    Receiver receiver;
    // On a release while interaction stays active, the window gets temporaryPan(false) and the key
    // is still swallowed.
    sendKey(&receiver, QEvent::KeyRelease);
    QCOMPARE(window.calls, QList<bool> {false});
    QCOMPARE(receiver.keys, 0); // interaction still active after the pan ended

    window.endsInteraction = true;
    // This time the release switches interaction off, so temporaryPan returns false and the
    // receiver counts its first key.
    sendKey(&receiver, QEvent::KeyRelease);
    QCOMPARE(receiver.keys, 1);

    window.calls.clear();
    sendKey(&receiver, QEvent::KeyRelease); // no interaction: the window is not asked
    QVERIFY(window.calls.isEmpty());
    QCOMPARE(receiver.keys, 2);
}

void tst_HVApp::otherKeysPassThrough()
{
    PanningWindow window;
    application()->setMainWindow(&window);
    Receiver receiver;
    // A key other than space never reaches temporaryPan, even while interaction is active.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&receiver, &event);
    QCOMPARE(receiver.keys, 1);
    QVERIFY(window.calls.isEmpty());
}

void tst_HVApp::tooltipsFollowTheSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("delivered");
    // An absent key reads as on, matching the default true in HvSettings::tooltipsOn.
    QTest::newRow("nothing stored") << QVariant() << 1;
    QTest::newRow("switched off") << QVariant(0) << 0;
    QTest::newRow("switched on") << QVariant(1) << 1;
}

void tst_HVApp::tooltipsFollowTheSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, delivered);
    // The value is written only when valid, so the first row tests the default with nothing
    // stored.
    if (stored.isValid())
        QSettings().setValue(QLatin1String(HvSettings::enableTooltip), stored);
    PanningWindow window;
    application()->setMainWindow(&window);
    Receiver receiver;
    // A tooltip help event, which the application drops before the receiver when the setting is 0.
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QCoreApplication::sendEvent(&receiver, &tip);
    QCOMPARE(receiver.tips, delivered);
}

void tst_HVApp::styleColoursAndSliderClicks()
{
    HvStyle style;
    QPalette palette;
    // polish replaces the whole palette, so all three colour groups must show the same values.
    style.polish(palette);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Button comes from the QPalette(QColor) constructor, which takes 50,50,50 as its button
        // colour.
        QCOMPARE(palette.color(group, QPalette::Button), QColor(50, 50, 50));
        QCOMPARE(palette.color(group, QPalette::Window), QColor(50, 50, 50));
        QCOMPARE(palette.color(group, QPalette::Base), QColor(88, 88, 88));
        QCOMPARE(palette.color(group, QPalette::Light), QColor(88, 88, 88));
        QCOMPARE(palette.color(group, QPalette::Highlight), QColor(66, 128, 255));
    }
    // 5 is Qt::LeftButton (1) or-ed with Qt::MiddleButton (4).
    QCOMPARE(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), 5);
    // Other hints fall through to the Windows base, compared here with a plain proxy over the same
    // style.
    QCOMPARE(style.styleHint(QStyle::SH_Slider_PageSetButtons),
             QProxyStyle(QStringLiteral("Windows")).styleHint(QStyle::SH_Slider_PageSetButtons));
}

int main(int argc, char **argv)
{
    HVApp app(argc, argv);
    // These names decide where QSettings keeps the keys the tests write and clear.
    app.setOrganizationName(QStringLiteral("HalvaneLabs"));
    app.setApplicationName(QStringLiteral("halvaneglinteffects"));
    tst_HVApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HVApp.moc"
