/*
 * Tests drive CRegistry against a text store file whose path each test sets through
 * HV_REGISTRY_FILE. Before each test, init rewrites that store with one key of five values
 * (string, dword, binary, multi-string) and a second key holding only a default value. The tests
 * open keys with different rights and flags, read values as text, and write through the indexer.
 * They then reread the raw file or a fresh CRegistry to see what was stored. Failures are checked
 * through LastError, whose text names the key, the store file, or the condition that failed.
 */
#include <QtTest>

#include "Registry.h"

// CRegistry over a store file named by HV_REGISTRY_FILE.
class TestCRegistry : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole test object; each test's store lives in it and init
    // rewrites that store.
    QTemporaryDir m_dir;
    QString m_store;
    // The key is opened both with an explicit LocalMachine root and with Open's defaults, and both
    // reach the same HKEY_LOCAL_MACHINE section of the store.
    const std::string m_appPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hvglinteffects_x64.exe";

    // Truncate keeps a shorter text from leaving the tail of the previous store; a failing QVERIFY
    // inside this helper only returns from the helper.
    void writeStore(const QByteArray &text)
    {
        QFile f(m_store);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Returns an empty array when the file is missing, so comparing after a removal does not fail
    // on the open.
    QByteArray readStore() const
    {
        QFile f(m_store);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Runs before every test function, so each test starts from the same five-value key whatever
    // the previous test wrote or removed.
    void init()
    {
        m_store = m_dir.path() + "/hvregistry.reg";
        qputenv("HV_REGISTRY_FILE", m_store.toUtf8());
        // The first section holds five values (default, Path, Count, Blob, List), which is the
        // Count of 5 the tests expect after a full read.
        writeStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hvglinteffects_x64.exe]\n"
                   "@=\"/opt/hv/hvglinteffects_x64\"\n"
                   "\"Path\"=\"/opt/hv\"\n"
                   "\"Count\"=dword:ffffffff\n"
                   "\"Blob\"=hex:41,42\n"
                   "\"List\"=multi:\"x\",\"y\"\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Halvane Labs\\Halvane Glint Effects\\InstallPath]\n"
                   "@=\"/opt/hv/share\"\n");
    }

    // Lookups ignore case in both key paths and value names: "path" reaches "Path", and an
    // all-lowercase path opens the second key.
    void readsTheInstalledLocations()
    {
        CRegistry reg(0);
        QVERIFY(reg.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_QUERY_VALUE));
        QCOMPARE(reg[""].Text(), std::string("/opt/hv/hvglinteffects_x64"));
        QCOMPARE(reg["path"].Text(), std::string("/opt/hv"));
        // A count of 5 after asking for "path" shows that the lookup matched the cached "Path"
        // rather than adding a sixth entry.
        QCOMPARE(reg.Count(), size_t(5)); // "path" found the cached "Path"
        CRegistry install(0);
        QVERIFY(install.Open("software\\wow6432node\\halvane labs\\halvane glint effects\\installpath"));
        QCOMPARE(std::string(install[""]), std::string("/opt/hv/share"));
    }

    // Non-string types come back as text: dword ffffffff as its unsigned decimal 4294967295, the
    // bytes 41,42 as the characters "AB", and the multi-string joined with newlines.
    void readsEachTypeAsText()
    {
        CRegistry reg(0);
        QVERIFY(reg.Open(m_appPaths));
        QVERIFY(reg["Count"].IsDWORD());
        QCOMPARE(reg["Count"].Text(), std::string("4294967295"));
        QCOMPARE(reg["Blob"].Text(), std::string("AB"));
        QVERIFY(reg["List"].IsMultiString());
        QCOMPARE(reg["List"].Text(), std::string("x\ny"));
    }

    // An unknown key and a missing store both fail Open and leave the object closed; the error
    // names the key in the first case and the store file in the second.
    void missingKeyOrStoreFailsToOpen()
    {
        CRegistry reg(0);
        QVERIFY(!reg.Open("SOFTWARE\\Nothing"));
        QVERIFY(!reg.IsOpen());
        QVERIFY(reg.LastError().find("SOFTWARE\\Nothing") != std::string::npos);
        QFile::remove(m_store);
        QVERIFY(!reg.Open(m_appPaths));
        QVERIFY(reg.LastError().find("hvregistry.reg") != std::string::npos);
    }

    void damagedStoreFailsWithItsLine()
    {
        writeStore("[HKEY_LOCAL_MACHINE\\A]\n@=oops\n");
        CRegistry reg(0);
        QVERIFY(!reg.Open("A"));
        QVERIFY2(reg.LastError().find("hvregistry.reg:2:") != std::string::npos, reg.LastError().c_str());
    }

    // Reading an unset name returns empty text and records the failed condition in LastError;
    // IsConvertable reports the same state for that entry.
    void unsetEntryIsACheckedError()
    {
        CRegistry reg(0);
        QVERIFY(reg.Open(m_appPaths));
        QCOMPARE(reg["NotThere"].Text(), std::string());
        QCOMPARE(reg.LastError(), std::string("Registry: __bConvertable"));
        QVERIFY(!reg["NotThere"].IsConvertable());
    }

    // A key opened with query rights refuses assignment: the value is not marked stored, the error
    // says reading only, and the file's bytes are unchanged.
    void writesNeedSetValueRights()
    {
        CRegistry readOnly(0);
        QVERIFY(readOnly.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_QUERY_VALUE));
        const QByteArray before = readStore();
        readOnly["Path"] = "/elsewhere";
        QVERIFY(!readOnly["Path"].IsStored());
        QVERIFY(readOnly.LastError().find("reading only") != std::string::npos);
        QCOMPARE(readStore(), before);

        // With all access, text (quotes included), number, string list and bytes each reach the
        // file. A separate reader sees them under names in other case, and init's default value is
        // kept.
        CRegistry writer(0);
        QVERIFY(writer.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_ALL_ACCESS));
        writer["Path"] = "/new \"place\"";
        writer["Number"] = uint32_t(7);
        writer["Names"] = std::vector<std::string>{"a", "b"};
        const uint8_t bytes[] = {1, 2, 3};
        QVERIFY(writer["Bytes"].SetBinary(bytes, 3));
        QVERIFY(writer["Path"].IsStored());

        CRegistry back(0);
        QVERIFY(back.Open(m_appPaths));
        QCOMPARE(back["PATH"].Text(), std::string("/new \"place\""));
        QCOMPARE(back["number"].Text(), std::string("7"));
        QCOMPARE(back["Names"].Strings(), (std::vector<std::string>{"a", "b"}));
        QCOMPARE(back["Bytes"].Bytes(), (std::vector<uint8_t>{1, 2, 3}));
        QCOMPARE(back[""].Text(), std::string("/opt/hv/hvglinteffects_x64")); // untouched values stay
    }

    // SetBinary with zero length returns false, reports the nLen check and leaves the earlier
    // bytes in place.
    void emptyBinaryIsRefused()
    {
        CRegistry reg(0);
        QVERIFY(reg.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_ALL_ACCESS));
        const uint8_t byte = 0;
        QVERIFY(!reg["Blob"].SetBinary(&byte, 0));
        QCOMPARE(reg.LastError(), std::string("Registry: nLen"));
        QCOMPARE(reg["Blob"].Text(), std::string("AB"));
    }

    // Text longer than _MAX_REG_VALUE is stored cut to _MAX_REG_VALUE - 1 bytes, and LastError
    // names the length check.
    void longTextIsCutToTheLimit()
    {
        CRegistry reg(0);
        QVERIFY(reg.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_ALL_ACCESS));
        reg["Long"] = std::string(3000, 'x');
        QCOMPARE(reg.LastError(), std::string("Registry: nValueLen <= _MAX_REG_VALUE"));
        QCOMPARE(reg["Long"].Text().size(), _MAX_REG_VALUE - 1);
        // A cut never splits a character: 1000 two-byte characters stop before the limit.
        std::string wide;
        // 1500 two-byte characters make 3000 bytes; the stored cut is 2046 bytes, 1023 whole
        // characters, and the UTF-8 round trip through QString confirms no character was split.
        for (int i = 0; i < 1500; ++i)
            wide += "\xC3\xA9";
        reg["Wide"] = wide;
        const std::string cut = reg["Wide"].Text();
        QCOMPARE(cut.size(), size_t(2046));
        QVERIFY(QString::fromUtf8(cut.c_str()).toUtf8().toStdString() == cut);
    }

    // With CREG_CREATE, Open on a missing store and key creates both, and the first write lays
    // down the section header followed directly by the value.
    void createFlagMakesTheKeyAndStore()
    {
        QFile::remove(m_store);
        CRegistry reg(CRegistry::CREG_CREATE);
        QVERIFY2(reg.Open("SOFTWARE\\Made", HvRegRoot::CurrentUser, HV_KEY_ALL_ACCESS), reg.LastError().c_str());
        reg["v"] = "1";
        QVERIFY(readStore().contains("[HKEY_CURRENT_USER\\SOFTWARE\\Made]\n\"v\"=\"1\""));
    }

    // With CREG_AUTOOPEN, Open succeeds yet IsOpen stays false; reads and writes still work and
    // writes still reach the file.
    void autoOpenKeepsNoHandleButWrites()
    {
        CRegistry reg(CRegistry::CREG_AUTOOPEN);
        QVERIFY(reg.Open(m_appPaths));
        QVERIFY(!reg.IsOpen());
        QCOMPARE(reg["Path"].Text(), std::string("/opt/hv"));
        reg["Path"] = "/auto";
        QVERIFY(reg["Path"].IsStored());
        QVERIFY(!reg.IsOpen());
        QVERIFY(readStore().contains("\"Path\"=\"/auto\""));
    }

    // The cache-holding object keeps the value it read at Open, while the CREG_NOCACHE object
    // rereads and sees the other object's write.
    void refreshFlagSeesOtherWriters()
    {
        CRegistry cached(0), refreshing(CRegistry::CREG_NOCACHE);
        QVERIFY(cached.Open(m_appPaths));
        QVERIFY(refreshing.Open(m_appPaths));
        CRegistry writer(0);
        QVERIFY(writer.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_SET_VALUE));
        writer["Path"] = "/later";
        QCOMPARE(cached["Path"].Text(), std::string("/opt/hv"));
        QCOMPARE(refreshing["Path"].Text(), std::string("/later"));
    }

    // Opening another key drops the cached values (5 becomes 1); passing true as the fourth
    // argument keeps the cache, so the count stays 1 and the default value still reads the second
    // key's text.
    void reopeningAnotherKeyDropsTheCacheUnlessKept()
    {
        CRegistry reg(0);
        QVERIFY(reg.Open(m_appPaths));
        QCOMPARE(reg.Count(), size_t(5));
        QVERIFY(reg.Open("SOFTWARE\\Wow6432Node\\Halvane Labs\\Halvane Glint Effects\\InstallPath"));
        QCOMPARE(reg.Count(), size_t(1));
        QVERIFY(reg.Open(m_appPaths, HvRegRoot::LocalMachine, HV_KEY_QUERY_VALUE, true));
        QCOMPARE(reg.Count(), size_t(1)); // kept cache, not refilled
        QCOMPARE(reg[""].Text(), std::string("/opt/hv/share"));
    }
};

// Builds a QCoreApplication with no GUI and runs every private slot.
QTEST_GUILESS_MAIN(TestCRegistry)
#include "tst_cregistry.moc"
