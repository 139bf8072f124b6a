/*
 * Starts the editor process. It links the resources, builds the application with its names and
 * style, and opens the trace log and the error report. It then installs the translator for the
 * system locale and creates the image-processing context. Finally it hands control to hand-off or
 * stand-alone mode and returns that mode's exit code.
 */
#include "HvEditorMain.h"

#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "HVApp.h"
#include "HvErrorReport.h"
#include "HvHandoffMode.h"
#include "HvImProc.h"
#include "HvMakerSite.h"
#include "HvSettings.h"
#include "HvStandaloneMode.h"
#include "HvStyle.h"
#include "HvTraceLog.h"

static void initialiseResources()
{
    // The resources live in the editor's static library; this keeps them linked in.
    Q_INIT_RESOURCE(hvglinteffects);
}

int HvEditorMain::run(int &argc, char **argv)
{
    initialiseResources();
    HVApp app(argc, argv);
    app.setOrganizationDomain(QString::fromLatin1(HvMakerSite::domain));
    app.setOrganizationName(QStringLiteral("HalvaneLabs"));
    app.setApplicationName(QStringLiteral("halvaneglinteffects"));
    app.setApplicationVersion(QStringLiteral("1.1.0"));
    app.setWindowIcon(QIcon(QStringLiteral(":/resources/myApp_icon.png")));
    if (HvSettings::halvaneStyleOn())
        app.setStyle(new HvStyle);

    // The log comes before the context because HvImProc's constructor traces through
    // HvTraceLog::current(), and before the report, which keeps a reference to it.
    HvTraceLog log;
    log.trace("HQ-Main() Glint Effects - begin", QDateTime::currentDateTime());
    HvErrorReport report(log);

    log.trace("HQ-Main() - load Translator", "begin");
    QTranslator translator;
    const QString locale = QLocale::system().name();
    // The load result is not checked; without a matching file for the locale, texts stay in their
    // source language.
    translator.load(QStringLiteral("hvglinteffects_") + locale, QStringLiteral(":/translations"));
    app.installTranslator(&translator);
    log.trace("HQ-Main() - load Translator, end", QVariant(locale));

    std::unique_ptr<HvImProc> context;
    try {
        context = std::make_unique<HvImProc>();
    } catch (const char *text) {
        report.show(2000, tr("Proc Engine Not Found"), QString::fromLocal8Bit(text));
        return -2;
    } catch (...) {
        report.show(2000, tr("Proc Engine Not Found"), QString());
        return -2;
    }

    // A count of 1 means only the program name, which selects hand-off mode.
    if (argc <= 1)
        return HvHandoffMode(app, log, *context, report).run();
    return HvStandaloneMode(app, log, *context, report, QCoreApplication::applicationDirPath()).run(argc, argv);
}
