/*
 * Implements the image data for one photo. setup wraps the caller's planes as an engine record and
 * converts them into the display original using the screen's colour profiles. It also makes the
 * trimap, mask and star mask and both histories. Filter runs hand the module a region of the input
 * for a preview, a decimated whole for a thumbnail, or the full image. A successful output is
 * converted, pasted into a preview view's image and repainted. RunGuard sets m_filterBusy around
 * each module call, and that flag blocks reentry and record set-up during a run.
 */
#include "MyImageData.h"

#include <cstring>
#include <new>

#include "HVFilterModuleInterace.h"
#include "HvErrorReport.h"
#include "HvImProc.h"
#include "HvImageDataHost.h"
#include "HvImageTrace.h"
#include "HvParamHistory.h"
#include "HvTraceLog.h"
#include "HvTrimapHistory.h"
#include "hviglint10.h"

namespace {

const int kProgressDone = 100000;

bool isGrey(int imageTypeCode)
{
    return imageTypeCode == 16 || imageTypeCode == 32;
}

// Marks a filter module run for its whole length, also when the run throws.
class RunGuard
{
public:
    // The destructor clears the flag even when the module call throws.
    explicit RunGuard(bool &busy) : m_busy(busy) { m_busy = true; }
    ~RunGuard() { m_busy = false; }

private:
    bool &m_busy;
};

} // namespace

MyImageData::MyImageData(HvImageDataHost *host, QObject *parent)
    : HvImageData(host, parent)
    , m_roiInImage(HvImageRecords::empty())
    , m_roiMaskImage(HvImageRecords::empty())
    , m_roiOutImage(HvImageRecords::empty())
{
    // This class starts in Unprocessed, not the base default TrimapOverlay.
    m_viewMode = Unprocessed;
}

MyImageData::~MyImageData() = default;

std::unique_ptr<QImage> MyImageData::indexed8Image(uint8_t fill) const
{
    // One byte a pixel at full size; checkAllocated throws before the fill when the allocation
    // failed.
    std::unique_ptr<QImage> image(new QImage(m_width, m_height, QImage::Format_Indexed8));
    checkAllocated(*image);
    image->fill(fill);
    return image;
}

int MyImageData::setup(uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int stride, int imageTypeCode, int width,
                       int height, QImage *viewImage)
{
    // Earlier results are dropped first, so a throw below leaves no original image, parameter
    // history or processed image from an earlier set-up.
    m_originalImage.reset();
    m_paramHistory.reset();
    m_processedImage.reset();
    m_planes[0] = plane0;
    m_planes[1] = plane1;
    m_planes[2] = plane2;
    m_stride = stride;
    m_imageTypeCode = imageTypeCode;
    m_width = width;
    m_height = height;
    m_inDec = 1;

    // This check throws before any image buffer is allocated.
    checkFitsInMemory(width, height);
    m_originalImage.reset(new QImage(width, height, QImage::Format_ARGB32));
    checkAllocated(*m_originalImage);

    // A grey image is shown and filtered as neutral colour.
    const bool grey = isGrey(imageTypeCode);
    // For a grey image, plane0 is passed as all three planes, so the engine sees equal channels.
    m_inImage = HvImageRecords::wrap(HVP_LAYOUT_RGB16, plane0, grey ? plane0 : plane1, grey ? plane0 : plane2,
                                     uint32_t(stride), uint32_t(width), uint32_t(height));
    // A failed conversion throws the engine's error text as a char pointer.
    if (toDisplay(m_inImage.get(), *m_originalImage) != 1) {
        HvImageTrace::engineError("HQ-MyImageData::setup(), hvHVPImage2QImage");
        throw getErrMsg();
    }

    // The trimap and mask start filled with 255, and the star mask with 0.
    m_trimapImage = indexed8Image(255);
    m_maskImage = indexed8Image(255);
    // The mask record wraps maskImage's own bytes, so writes to maskImage reach the engine without
    // a copy.
    m_inMask = HvImageRecords::wrap(HVP_LAYOUT_MASK8, m_maskImage->bits(), nullptr, nullptr,
                                    uint32_t(m_maskImage->bytesPerLine()), uint32_t(width), uint32_t(height));

    m_roi = imageRect();
    createParamHistory();
    m_viewImage = viewImage;

    m_starMaskImage = indexed8Image(0);
    createTrimapHistory();
    emit trimapHistoryStatusChange(trimapHistoryStatus());

    // composeViewRect does nothing when the view image's size or format differs from the
    // original's.
    composeViewRect(m_roi);

    m_pendingComputeRect = QRect();
    m_processedRect = QRect();
    // A successful set-up always returns 0; failures throw.
    return 0;
}

void MyImageData::createTrimapHistory()
{
    try {
        // bad_alloc from the constructor or from the first push leaves no history and is rethrown
        // as kAllocationFailure.
        m_trimapHistory.reset(new HvTrimapHistory(m_width, m_height));
        // The first push holds the starting trimap.
        m_trimapHistory->push(*m_trimapImage);
    } catch (const std::bad_alloc &) {
        m_trimapHistory.reset();
        throw kAllocationFailure;
    }
}

int MyImageData::trimapHistoryStatus() const
{
    return m_trimapHistory ? m_trimapHistory->status() : 0;
}

int MyImageData::toDisplay(const HVPImage *record, QImage &image)
{
    HVQtImage destination = HvImageRecords::describe(image);
    HvImProc *context = HvImProc::current();
    // Without a current processing context, the conversion runs with null profiles.
    if (!context)
        return hvHVPImage2QImage(nullptr, record, &destination);
    // The profiles are read on every conversion, and the record points into the context, so it is
    // used right away.
    const HVColorProfiles profiles = m_profiles.read(*context, m_host ? m_host->imageDataWindow() : nullptr);
    return hvHVPImage2QImage(&profiles, record, &destination);
}

int MyImageData::refreshOriginalImage(const HVPImage *record, QImage &image)
{
    const int code = toDisplay(record, image);
    if (code != 1)
        HvImageTrace::engineError("HQ-MyImageData::refreshOriginalImage(), hvHVPImage2QImage");
    return code;
}

// ---- the images handed to the filter module

void MyImageData::clearImages()
{
    // Only the lists are emptied; the module keeps its earlier lists until setImages.
    m_inputs.clear();
    m_masks.clear();
    m_outputs.clear();
}

void MyImageData::setImages()
{
    if (m_module)
        m_module->setImages(m_inputs, m_masks, m_outputs);
}

// region holds {decimation, x, y, width, height}. Both copies must succeed; otherwise the module
// gets empty lists rather than a half set.
int MyImageData::handRegionToModule(const int32_t region[5], HVPImage *input, HVPImage *mask, HVPImage *output,
                                    const char *failureTrace)
{
    clearImages();
    int code = hvHVPImageROIcopy(m_inImage.get(), region, input);
    if (code == 1)
        code = hvHVPImageROIcopy(m_inMask.get(), region, mask);
    if (code == 1) {
        m_inputs << input;
        m_outputs << output;
        m_masks << mask;
    } else {
        HvImageTrace::engineError(failureTrace);
    }
    setImages();
    return code;
}

int MyImageData::setupIOImages()
{
    // A running filter still reads the records a new set-up would replace.
    if (m_filterBusy)
        return 0;
    HvImageTrace::marker("HQ-MyImageData::setupIOImages()", "begin");
    // Example: an input rectangle of 400x300 at (100,50) with decimation 2 gives {2, 100, 50, 400,
    // 300}.
    const int32_t region[5] = {m_inDec, m_inRect.left(), m_inRect.top(), m_inRect.width(), m_inRect.height()};
    const int code = handRegionToModule(region, m_roiInImage.get(), m_roiMaskImage.get(), m_roiOutImage.get(),
                                        "HQ-MyImageData::setupIOImages(), hvHVPImageROIcopy");
    HvImageTrace::marker("HQ-MyImageData::setupIOImages()", "end");
    return code;
}

void MyImageData::setupFullIOImages(bool final)
{
    if (m_filterBusy)
        return;
    // A final set-up frees the star mask, the processed image and the trimap history. Otherwise
    // the parameter history is cleared and the trimap history restarts from the current trimap.
    if (final) {
        m_starMaskImage.reset();
        m_processedImage.reset();
        m_trimapHistory.reset();
    } else {
        if (m_paramHistory)
            m_paramHistory->clear();
        emitParamHistoryStatus();
        // The kept trimaps belong to the result just applied; painting goes on from here.
        if (m_trimapImage)
            createTrimapHistory();
        emit trimapHistoryStatusChange(trimapHistoryStatus());
    }
    clearImages();
    // The output record is made once and kept across runs until copyHVPImageOutToIn frees it.
    if (!m_outImage)
        m_outImage = HvImageRecords::empty();
    // A full run gets the input and mask records themselves, not region copies.
    m_inputs << m_inImage.get();
    m_outputs << m_outImage.get();
    m_masks << m_inMask.get();
    setImages();
}

int MyImageData::thumbnailDecimation(const QRect &region)
{
    // Adding 0.9 rounds up unless the fraction is under 0.1. For 4000x3000, both ratios are 16.67,
    // giving 17. For an empty region, 0.9 truncates to 0, which becomes 1.
    const int dec = int(qMax(region.height() / 180.0, region.width() / 240.0) + 0.9);
    return dec <= 0 ? 1 : dec;
}

int MyImageData::setupThumbIOImages(int dec)
{
    if (m_filterBusy)
        return 0;
    // Assigning fresh records frees the previous thumbnail records through the Deleter.
    m_thumbInImage = HvImageRecords::empty();
    m_thumbMaskImage = HvImageRecords::empty();
    m_thumbOutImage = HvImageRecords::empty();
    const int32_t region[5] = {dec, 0, 0, m_width, m_height};
    return handRegionToModule(region, m_thumbInImage.get(), m_thumbMaskImage.get(), m_thumbOutImage.get(),
                              "HQ-MyImageData::setupThumbIOImages(), hvHVPImageROIcopy");
}

// ---- filter runs

void MyImageData::reportEngineFailure(int code, const QString &title, const QString &detail) const
{
    // A report is shown only while a trace log exists.
    if (HvTraceLog *log = HvTraceLog::current())
        HvErrorReport(*log).show(code, title, detail);
}

int MyImageData::doFilter(const QFileInfo &filterFile)
{
    HvImageTrace::marker("HQ-MyImageData::doFilter()", "begin");
    if (m_filterBlocked)
        return 0;
    if (m_filterBusy) {
        HvImageTrace::value("HQ-MyImageData::doFilter(), end", QStringLiteral("reentry blocked"));
        return 0;
    }
    // Without a module, or when the region copy fails, the module is not run.
    if (!m_module || setupIOImages() != 1)
        return 0;
    int result;
    {
        RunGuard running(m_filterBusy);
        result = m_module->doFilter(filterFile);
    }
    if (result == 1) {
        // Only a result of 1 reaches handleFilterDone. Code 6 also shows an error report, and
        // other codes are only traced.
        handleFilterDone(1);
        HvImageTrace::marker("HQ-MyImageData::doFilter()", "end");
        return 1;
    }
    HvImageTrace::value("HQ-MyImageData::doFilter() - Error ", result);
    HvImageTrace::engineError("HQ-MyImageData::doFilter(), ImProc Trace");
    if (result == 6)
        reportEngineFailure(1, QStringLiteral("Image Proc Error"), QStringLiteral("Image Proc Trace"));
    return result;
}

void MyImageData::handleFilterDone(int errorCode)
{
    // A refused or stopped run leaves an output that is stale or half made: never shown.
    if (errorCode != 1) {
        HvImageTrace::value("HQ-MyImageData::handleFilterDone(), not shown", errorCode);
        return;
    }
    // Only the first output record is shown.
    const HVPImage *out = m_outputs.isEmpty() ? nullptr : m_outputs.first();
    if (!out || out->width == 0 || out->height == 0) {
        HvImageTrace::engineError("HQ-MyImageData::handleFilterDone(), empty output");
        return;
    }
    // A preview of the same size reuses the buffer: a failed conversion ends the run anyway.
    const QSize size(int(out->width), int(out->height));
    // The buffer is reallocated only when the output size changes.
    if (!m_processedImage || m_processedImage->size() != size)
        m_processedImage.reset(new QImage(size, QImage::Format_ARGB32));
    checkAllocated(*m_processedImage);
    if (toDisplay(out, *m_processedImage) != 1) {
        HvImageTrace::engineError("HQ-MyImageData::setup(), handleFilterDone");
        throw getErrMsg();
    }
    const int dec = qMax(1, out->decimation);
    const QPoint topLeft(int(out->roiX), int(out->roiY));
    // Example: an output of 200x150 at (100,50) with decimation 2 covers (100,50) to (499,349),
    // which is 400x300 image pixels.
    m_processedRect = QRect(topLeft, topLeft + QPoint(int(out->width) * dec - 1, int(out->height) * dec - 1));
    pasteProcessedImage(*m_processedImage, m_processedRect);
    if (m_host)
        m_host->updateProgressBar(kProgressDone, kProgressDone);
    emit filterDone();
}

int MyImageData::pasteTarget()
{
    if (!m_host || m_host->previewViewCount() < 1)
        return 0;
    int view = 0;
    if (m_host->previewViewCount() > 1)
        view = m_host->previewViewMode(0) == Processed && m_host->previewViewMode(1) != Processed ? 0 : 1;
    // The chosen view's image stays as m_viewImage after this; a null image leaves the earlier one
    // in place.
    if (QImage *image = m_host->previewViewImage(view))
        m_viewImage = image;
    return view;
}

void MyImageData::pasteProcessedImage(const QImage &image, const QRect &rect)
{
    const int view = pasteTarget();
    // The rectangle must lie wholly inside the view image, or nothing is pasted.
    if (!m_viewImage || image.isNull() || rect.isEmpty() || !m_viewImage->rect().contains(rect)) {
        HvImageTrace::value("HQ-MyImageData::pasteProcessedImage(), outside the view",
                            QStringLiteral("%1, %2, %3, %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
        return;
    }
    const int code = copyBgraToBgraRect(image.constBits(), image.bytesPerLine(), image.width(), image.height(),
                                        m_viewImage->bits(), m_viewImage->bytesPerLine(), rect.x(), rect.y(),
                                        rect.width(), rect.height(), 4);
    if (code != 1) {
        HvImageTrace::engineError("HQ-MyImageData::pasteProcessedImage(), copyBgraToBgraRect");
        return;
    }
    // After a paste, the view counts as processed and up to date.
    m_needsFilter = false;
    m_viewMode = Processed;
    if (m_host)
        m_host->repaintPreviewView(view, rect);
}

int MyImageData::doFilterForThumb(const QFileInfo &filterFile, PresetItem *item, QPixmap &thumbnail)
{
    HvImageTrace::marker("HQ-MyImageData::doFilterForThumb()", "begin");
    if (!m_module || m_filterBusy)
        return 0;
    int code;
    {
        RunGuard running(m_filterBusy);
        m_module->setQuiet(true);
        if (m_host)
            m_host->loadPresetValues(item);
        code = m_module->doFilter(filterFile);
        m_module->setQuiet(false);
    }
    if (code != 1) {
        HvImageTrace::value("HQ-MyImageData::doFilterForThumb() - Error ", code);
        HvImageTrace::engineError("HQ-MyImageData::doFilterForThumb(), ImProc Trace");
        if (code == 6)
            reportEngineFailure(1, QStringLiteral("Image Proc Error"), QStringLiteral("Image Proc Trace"));
        // The output still holds an earlier preset's picture, or nothing.
        return 0;
    }
    const HVPImage *out = m_outputs.isEmpty() ? nullptr : m_outputs.first();
    // Without an output record, the image is 0x0 and null, so the code below throws.
    QImage image(out ? int(out->width) : 0, out ? int(out->height) : 0, QImage::Format_ARGB32);
    if (image.isNull() || toDisplay(out, image) != 1) {
        HvImageTrace::engineError("HQ-MyImageData::setup(), handleFilterDone");
        throw getErrMsg();
    }
    // The thumbnail fits inside 240x180, the box thumbnailDecimation aims at.
    thumbnail = QPixmap::fromImage(image).scaled(240, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    HvImageTrace::marker("HQ-MyImageData::doFilterForThumb()", "end");
    if (m_host)
        m_host->updateProgressBar(kProgressDone, kProgressDone);
    return 1;
}

int MyImageData::copyHVPImageOutToIn()
{
    if (!m_outImage || !m_inImage || m_filterBusy)
        return 0;
    // The whole image is copied at decimation 1.
    const int32_t region[5] = {1, 0, 0, m_width, m_height};
    // Even a failed copy goes on to free the output and redraw the original.
    const int code = hvHVPImageROIcopy(m_outImage.get(), region, m_inImage.get());
    if (code != 1) {
        HvImageTrace::value("HQ-MyImageData::copyHVPImageOutToIn(), hvHVPImageROIcopy RC", code);
        HvImageTrace::engineError("HQ-MyImageData::copyHVPImageOutToIn(), ImProc Trace");
        reportEngineFailure(2008, QStringLiteral("Image Proc Error"), QString());
    }
    // The module must not keep the record about to be freed.
    if (m_outputs.contains(m_outImage.get())) {
        clearImages();
        setImages();
    }
    // The reset gives the engine planes back through the Deleter; the next full set-up makes a new
    // empty record.
    m_outImage.reset();
    if (m_originalImage)
        refreshOriginalImage(m_inImage.get(), *m_originalImage);
    return code;
}

// ---- view modes and updates

void MyImageData::composeViewRect(const QRect &rect)
{
    if (!m_viewImage || !m_originalImage || m_viewImage->size() != m_originalImage->size()
        || m_viewImage->format() != m_originalImage->format())
        return;
    const QRect r = rect.normalized() & imageRect();
    if (r.isEmpty())
        return;
    // Processed and Unchanged leave the view's pixels as they are, and MaskView draws over
    // whatever the view holds.
    if (m_viewMode == Unprocessed || m_viewMode == TrimapOverlay)
        copyOriginalInto(*m_viewImage, r);
    if ((m_viewMode == TrimapOverlay || m_viewMode == MaskView) && m_trimapImage) {
        // The trimap pointer advances one byte a pixel, while the view pointer advances four.
        const int code = hvShowImageAlpha(m_viewImage->scanLine(r.top()) + r.left() * 4, m_viewImage->bytesPerLine(),
                                          r.width(), r.height(), m_trimapImage->constScanLine(r.top()) + r.left(),
                                          m_trimapImage->bytesPerLine(), m_keepLevel, m_cutLevel, m_viewMode,
                                          m_backgroundColour);
        if (code != 1)
            HvImageTrace::engineError("HQ-MyImageData::composeViewRect(), hvShowImageAlpha");
    }
}

void MyImageData::modeChange(QRect &rect, int mode)
{
    HvImageTrace::marker("HQ-MyImageData::modeChange()", "begin");
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // Any mode other than Processed recomposes and emits modeChanged, not updateView.
    if (mode != Processed) {
        composeViewRect(rect);
        emit modeChanged(rect);
    } else if (m_needsFilter) {
        doFilter(m_host ? m_host->currentFilterFile() : QFileInfo());
    } else if (m_processedImage) {
        pasteProcessedImage(*m_processedImage, m_processedRect);
    }
}

void MyImageData::requestUpdate(QRect &rect)
{
    // A null rectangle stands for the whole image.
    QRect r = rect == QRect() ? imageRect() : rect;
    if (m_viewMode == Processed) {
        // In Processed mode, nothing is emitted here; a successful run repaints through
        // handleFilterDone.
        if (m_pendingComputeRect == QRect())
            doFilter(m_host ? m_host->currentFilterFile() : QFileInfo());
        return;
    }
    composeViewRect(r);
    emit updateView(r);
}

void MyImageData::onStarMaskUpdated()
{
    if (!m_starMaskImage || !m_maskImage)
        return;
    // Each row of the star mask goes into the mask that m_inMask wraps, one byte a pixel.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(m_maskImage->scanLine(y), m_starMaskImage->constScanLine(y), size_t(m_width));
    if (!m_module || setupIOImages() != 1) {
        // When the run cannot start, the filter is marked as needed for later.
        m_needsFilter = true;
        return;
    }
    int code;
    {
        RunGuard running(m_filterBusy);
        code = m_module->doFilter(m_host ? m_host->currentFilterFile() : QFileInfo());
    }
    // Any code is passed on, and handleFilterDone drops every code other than 1.
    handleFilterDone(code);
}

void MyImageData::trimapHistoryRequest(int cmd)
{
    if (m_trimapHistory && m_trimapImage) {
        bool restored = false;
        switch (cmd) {
        case HvTrimapHistory::Reset:
            m_trimapHistory->reset();
            break;
        case HvTrimapHistory::Push:
            try {
                m_trimapHistory->push(*m_trimapImage);
            } catch (const std::bad_alloc &) {
                // A failed slot allocation becomes the same kAllocationFailure as other allocation
                // failures.
                throw kAllocationFailure;
            }
            break;
        case HvTrimapHistory::Undo:
            restored = m_trimapHistory->undo(*m_trimapImage);
            break;
        case HvTrimapHistory::Redo:
            restored = m_trimapHistory->redo(*m_trimapImage);
            break;
        default:
            break;
        }
        // Only a restored trimap recomposes the whole view; reset and push just emit the status.
        if (restored) {
            QRect whole = imageRect();
            composeViewRect(whole);
            emit updateView(whole);
        }
    }
    // The status is emitted for every command, and is 0 without a history.
    emit trimapHistoryStatusChange(trimapHistoryStatus());
}
