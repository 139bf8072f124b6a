#include "MyMainWindow.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "HvDisplayImage.h"
#include "HvFitImageView.h"
#include "HvImProc.h"
#include "HvTraceLog.h"

namespace {

void trace(const char *message, const char *marker)
{
    if (HvTraceLog *log = HvTraceLog::current())
        log->trace(message, marker);
}

QByteArray sourceProfile()
{
    const HvImProc *context = HvImProc::current();
    if (!context || !context->sourceProfile || context->sourceProfileLength <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(context->sourceProfile), context->sourceProfileLength);
}

} // namespace

MyMainWindow::MyMainWindow(uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int rowBytes, int width,
                           int height, int imageTypeCode, const HvFilterSettings *settings, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_planes {plane0, plane1, plane2}
    , m_rowBytes(rowBytes)
    , m_width(width)
    , m_height(height)
    , m_imageTypeCode(imageTypeCode)
    , m_filterSettings(settings ? *settings : HvFilterSettings::standAloneDefaults())
    , m_view(new HvFitImageView(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this))
{
    trace("HQ-MainWindow::MainWindow()", "begin");
    setObjectName(QStringLiteral("MyMainWindow"));
    setWindowTitle(tr("Halvane Glint Effects"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &MyMainWindow::okClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &MyMainWindow::cancelClicked);
    if (imageReady()) {
        const uint8_t *const planes[3] = {m_planes[0], m_planes[1], m_planes[2]};
        m_view->setImage(HvDisplayImage::fromPlanes(planes, m_rowBytes, m_width, m_height, m_imageTypeCode,
                                                    sourceProfile()));
    }
    trace("HQ-MainWindow::mainWindow()  - end", "end");
}

bool MyMainWindow::imageReady() const
{
    const bool grey = HvDisplayImage::isGrey(m_imageTypeCode);
    return m_planes[0] && (grey || (m_planes[1] && m_planes[2])) && m_width > 0 && m_height > 0
        && m_rowBytes >= 2 * m_width;
}

bool MyMainWindow::doPreProcessing(int showMode)
{
    trace("HQ-MainWindow::doPreProcessing()", "begin");
    if (!imageReady()) {
        finish(1);
        trace("HQ-MainWindow::doPreProcessing()", "end");
        return false;
    }
    // Every show mode runs the same way while the window has no filters to replay.
    Q_UNUSED(showMode)
    trace("HQ-MainWindow::doPreProcessing()", "end");
    return true;
}

void MyMainWindow::okClicked()
{
    trace("HQ-MainWindow::okClicked()", "begin");
    // No filter has run, so the planes already hold the result and the settings block is
    // handed back as it came.
    finish(0);
    trace("HQ-MainWindow::okClicked()", "end");
}

void MyMainWindow::cancelClicked()
{
    finish(1);
}

void MyMainWindow::finish(int code)
{
    m_errorCode = code;
    m_closingAllowed = true;
    close();
}

bool MyMainWindow::temporaryPan(bool)
{
    // Nothing to pan until the window has image canvases; the key stays with the focused widget.
    return false;
}

bool MyMainWindow::imageInteractionActive() const
{
    return false;
}

void MyMainWindow::closeEvent(QCloseEvent *event)
{
    // The title-bar close does nothing: only OK and Cancel end the window.
    if (m_closingAllowed)
        event->accept();
    else
        event->ignore();
}

void MyMainWindow::reject()
{
    // Escape would close the dialog behind start-up's back; Cancel is the way out.
    if (m_closingAllowed)
        QDialog::reject();
}
