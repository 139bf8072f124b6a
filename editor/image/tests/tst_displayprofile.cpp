/*
 * Checks that HvConversionProfiles reads the monitor profile from the root window's _ICC_PROFILE
 * property on each call. The test writes that property over its own XCB connection, then compares
 * both the profile kept in the HvImProc context and the returned record. initTestCase connects and
 * interns the atom, each test replaces the property, and cleanupTestCase deletes it and
 * disconnects. Without a display, main re-executes the program under xvfb-run.
 */
#include <QApplication>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "HvConversionProfiles.h"
#include "HvImProc.h"

// The monitor profile as a colour-managed X11 desktop publishes it: the _ICC_PROFILE property
// of the root window. Runs under a virtual X server (xvfb-run).
class TestDisplayProfile : public QObject
{
    Q_OBJECT

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_atom = XCB_ATOM_NONE;

    void setProperty(const QByteArray &bytes, uint8_t format = 8)
    {
        // Format 8 counts units in bytes and format 32 in 32-bit items, so 16 bytes at format 32
        // make 4 units.
        const uint32_t units = format == 8 ? uint32_t(bytes.size()) : uint32_t(bytes.size() / 4);
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_root, m_atom, XCB_ATOM_CARDINAL, format, units,
                            bytes.constData());
        xcb_flush(m_x);
        // The reply to this blocking request comes only after the server has handled the property
        // change, so the next read sees the new value. The reply is allocated by XCB, hence the
        // free.
        std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); // a round trip
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips every test of the case.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        m_x = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(m_x));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, 12, "_ICC_PROFILE"), nullptr);
        QVERIFY(atom);
        m_atom = atom->atom;
        std::free(atom);
    }
    void cleanupTestCase()
    {
        if (m_x) {
            xcb_delete_property(m_x, m_root, m_atom);
            xcb_disconnect(m_x);
        }
    }

    void readsTheRootWindowProfileAfresh()
    {
        HvImProc context;
        const QByteArray source("source profile bytes");
        context.setSourceProfile(reinterpret_cast<const uint8_t *>(source.constData()), source.size());
        HvConversionProfiles profiles;

        // 3000 bytes of a repeating pattern (i * 7 truncated to char), so a truncated or shifted
        // read fails the comparison.
        QByteArray first(3000, 0);
        for (int i = 0; i < first.size(); ++i)
            first[i] = char(i * 7);
        setProperty(first);
        // The record must point at the monitor bytes with their full length and pass the context's
        // source profile pointer and length through unchanged.
        HVColorProfiles record = profiles.read(context, nullptr);
        QCOMPARE(context.monitorProfile, first);
        QCOMPARE(record.monitorLength, first.size());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.monitorProfile), record.monitorLength), first);
        QCOMPARE(record.sourceProfile, reinterpret_cast<const uint8_t *>(source.constData()));
        QCOMPARE(record.sourceLength, source.size());

        // A shorter, different second profile shows that the read is not served from the first
        // one.
        const QByteArray second("another display");
        setProperty(second);
        record = profiles.read(context, nullptr);
        QCOMPARE(context.monitorProfile, second);
        QCOMPARE(record.monitorLength, second.size());
    }

    void noUsableProfileMeansSrgb()
    {
        HvImProc context;
        HvConversionProfiles profiles;
        // Profile data at 32-bit format is not taken as a profile, so the length is 0.
        setProperty(QByteArray(16, 'x'), 32); // not byte data
        QCOMPARE(profiles.read(context, nullptr).monitorLength, 0);
        // Deleting the property needs the same flush and round trip as setProperty before the next
        // read.
        xcb_delete_property(m_x, m_root, m_atom);
        xcb_flush(m_x);
        std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr));
        QCOMPARE(profiles.read(context, nullptr).monitorLength, 0);
        // After both failed reads the context holds no monitor profile.
        QVERIFY(context.monitorProfile.isEmpty());
    }
};

// HV_UNDER_XVFB stops a second re-exec if the re-run still has no DISPLAY. A successful execvp
// never returns, so perror and 1 only report a failed start.
int main(int argc, char **argv)
{
    // Without a display, run again under a virtual X server of our own.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("HV_UNDER_XVFB")) {
        qputenv("HV_UNDER_XVFB", "1");
        // "-a" lets xvfb-run pick a free server number. argv[0] follows, so this program runs as
        // xvfb-run's command with its own arguments, and the list ends with the null that execvp
        // needs.
        QVector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a")};
        for (int i = 0; i < argc; ++i)
            args << argv[i];
        args << nullptr;
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    QApplication app(argc, argv);
    TestDisplayProfile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_displayprofile.moc"
