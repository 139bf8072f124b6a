/*
 * Holds the image state every image kind shares and builds the display copy the preview shows.
 * Slots from the window set the region of interest, the filter input rectangle and the view mode.
 * Update requests go through makeViewImage, which copies unprocessed pixels from the original
 * image into the view image and may add an inserted image and an overlay pass. The
 * parameter-history slot applies an undone or redone set to the filter module and reruns doFilter,
 * which subclasses supply.
 */
#include "HvImageData.h"

#include <cstring>

#include "HVFilterModuleInterace.h"
#include "HvImageDataHost.h"
#include "HvMemoryInfo.h"
#include "HvImageTrace.h"
#include "HvParamHistory.h"

HvImageData::HvImageData(HvImageDataHost *host, QObject *parent) : QObject(parent), m_host(host) {}

HvImageData::~HvImageData() = default;

void HvImageData::checkAllocated(const QImage &image)
{
    // A null image, a zero row length or a missing first row each count as a failed allocation;
    // the kAllocationFailure text pointer is what gets thrown.
    if (image.isNull() || image.bytesPerLine() == 0 || !image.constScanLine(0))
        throw kAllocationFailure;
}

void HvImageData::checkFitsInMemory(int width, int height)
{
    // What an image costs for its life in the editor: the display copy (4 bytes a pixel),
    // trimap, mask and stroke layer (3), the first trimap copy (1) and the 16-bit result of
    // the final run (6).
    const uint64_t bytesPerPixel = 14;
    const uint64_t available = HvMemoryInfo::availableBytes();
    // An availableBytes of 0 skips the check, and the product is taken in 64 bits so it cannot
    // overflow. Example: 4000 x 3000 x 14 = 168,000,000 bytes, so this throws when less than that
    // is free.
    if (width > 0 && height > 0 && available && uint64_t(width) * uint64_t(height) * bytesPerPixel > available)
        throw kAllocationFailure;
}

QImage HvImageData::makeReducedOriginal(int factor) const
{
    // A factor below 1 gives a null image rather than a division by zero.
    if (!m_originalImage || factor < 1)
        return QImage();
    // Example: a 4000x3000 image with factor 4 asks for 1000x750. qMax keeps each side at least 1,
    // and KeepAspectRatio may make one side smaller when the integer division breaks the ratio.
    return m_originalImage->scaled(qMax(1, m_width / factor), qMax(1, m_height / factor), Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
}

void HvImageData::postProcessView(uchar *, int, int, int) {}

void HvImageData::setRoi(QRect &rect)
{
    // A rectangle wholly outside the image leaves an empty region of interest.
    m_roi = rect.normalized() & imageRect();
}

void HvImageData::setInRectDec(QRect &rect, int dec)
{
    m_inRect = rect.normalized() & imageRect();
    m_inDec = dec;
    // A new input rectangle marks the filter as needed only while the view shows the unprocessed
    // image.
    if (m_viewMode == Unprocessed)
        m_needsFilter = true;
}

void HvImageData::modeChange(QRect &rect, int mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // updateView is emitted only when makeViewImage returns true, which needs an original image.
    if (makeViewImage(rect, m_processedImage.get(), hasViewOverlay()))
        emit updateView(rect);
}

void HvImageData::requestUpdate(QRect &rect)
{
    if (makeViewImage(rect, m_processedImage.get(), hasViewOverlay()))
        emit updateView(rect);
}

void HvImageData::doPreviewModeChanged(QRect &rect, int, int)
{
    // The mode and brightness are ignored, and no signal is emitted.
    makeViewImage(rect, m_processedImage.get(), hasViewOverlay());
}

bool HvImageData::makeViewImage(const QRect &rect, const QImage *insert, bool overlay)
{
    HvImageTrace::marker("HQ-HvImageData::makeViewImage()", "begin");
    HvImageTrace::value("HQ-HvImageData::makeViewImage(), rect",
                        QStringLiteral("%1, %2, %3, %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
    if (!m_originalImage)
        return false;
    const QRect r = rect.normalized() & imageRect();
    // When the view image differs in size from the original, or the clipped rectangle is empty, no
    // pixels are touched, yet the method still returns true.
    const bool fits = m_viewImage && m_viewImage->size() == m_originalImage->size() && !r.isEmpty();
    if (fits && (m_viewMode == Unprocessed || m_viewMode == TrimapOverlay)) {
        copyOriginalInto(*m_viewImage, r);
        // The insert lands only when its format matches the view's. Its row 0 goes to the
        // rectangle's top row, clipped to the insert's size at 4 bytes a pixel. Example: r =
        // 100x50 at (10,20) with an 80x60 insert copies 50 rows of 320 bytes starting at column
        // 10.
        if (m_viewMode == TrimapOverlay && insert && insert->format() == m_viewImage->format()) {
            const int rows = qMin(r.height(), insert->height());
            const int bytes = qMin(r.width(), insert->width()) * 4;
            for (int y = 0; y < rows; ++y)
                std::memcpy(m_viewImage->scanLine(r.top() + y) + r.left() * 4, insert->constScanLine(y),
                            size_t(bytes));
        }
    }
    // The overlay pass runs in any view mode, once the view fits.
    if (fits && overlay)
        postProcessView(m_viewImage->scanLine(r.top()) + r.left() * 4, m_viewImage->bytesPerLine(), r.width(),
                        r.height());
    HvImageTrace::marker("HQ-HvImageData::makeViewImage()", "end");
    return true;
}

void HvImageData::copyOriginalInto(QImage &view, const QRect &rect) const
{
    // QRect's bottom is inclusive, so rows top through bottom are copied at 4 bytes a pixel.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memcpy(view.scanLine(y) + rect.left() * 4, m_originalImage->constScanLine(y) + rect.left() * 4,
                    size_t(rect.width()) * 4);
}

void HvImageData::createParamHistory()
{
    // Any earlier history and its sets are discarded.
    m_paramHistory.reset(new HvParamHistory(kParamHistoryCapacity));
}

int HvImageData::paramHistoryStatus() const
{
    return m_paramHistory ? m_paramHistory->status() : 0;
}

void HvImageData::emitParamHistoryStatus()
{
    emit paramHistoryStatusChange(paramHistoryStatus());
}

void HvImageData::paramHistoryRequest(int cmd)
{
    if (m_paramHistory) {
        bool moved = false;
        switch (cmd) {
        case HvParamHistory::Clear:
            m_paramHistory->clear();
            break;
        case HvParamHistory::Record:
            if (m_module)
                m_paramHistory->record(m_module->parameterSnapshot());
            break;
        case HvParamHistory::Undo:
            moved = m_paramHistory->undo();
            break;
        case HvParamHistory::Redo:
            moved = m_paramHistory->redo();
            break;
        default:
            break;
        }
        // The current set is read after every command. It is applied and the filter rerun only
        // when undo or redo actually moved a set and that set is not empty.
        const ParameterGroupMap current = m_paramHistory->current();
        if (moved && m_module && !current.isEmpty()) {
            m_module->applyParameterValues(current);
            // Without a host, the filter runs with an empty QFileInfo.
            doFilter(m_host ? m_host->currentFilterFile() : QFileInfo());
        }
    }
    // The status is emitted even without a history, as 0.
    emitParamHistoryStatus();
}
