#ifndef HVIMAGEDATA_H
#define HVIMAGEDATA_H

#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <memory>

class HVFilterModuleInterace;
class HvImageDataHost;
class HvParamHistory;

// The image data shared by all image kinds: the input planes and their display copy, the view
// mode, the preview region and the parameter history. Rectangles are in image pixels with
// inclusive corners; the null rectangle QRect() stands for "none" or, where said, the whole image.
class HvImageData : public QObject
{
    Q_OBJECT

public:
    enum ViewMode { Unprocessed = 0, TrimapOverlay = 1, Processed = 3, Unchanged = 4, MaskView = 5 };
    static const int kParamHistoryCapacity = 1000;
    static constexpr const char *kAllocationFailure = "Memory allocation failure - Image size too big";

    explicit HvImageData(HvImageDataHost *host, QObject *parent = nullptr);
    ~HvImageData() override;

    // The window closes itself when its image data is not ready.
    virtual bool isReady() const { return true; }
    // `originalImage` scaled to (width / factor, height / factor); a null image without one.
    virtual QImage makeReducedOriginal(int factor) const;
    virtual bool hasViewOverlay() const { return false; }
    // Called by makeViewImage for the rectangle's pixels when the overlay switch is on.
    virtual void postProcessView(uchar *bits, int bytesPerLine, int width, int height);
    // The filter module's status (1 success) or 0 when the filter did not run.
    virtual int doFilter(const QFileInfo &filterFile) = 0;

    void setFilterModule(HVFilterModuleInterace *module) { m_module = module; }
    HVFilterModuleInterace *filterModule() const { return m_module; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    QRect imageRect() const { return QRect(0, 0, m_width, m_height); }
    int imageTypeCode() const { return m_imageTypeCode; }
    int viewMode() const { return m_viewMode; }
    void setViewMode(int mode) { m_viewMode = mode; }
    QImage *viewImage() const { return m_viewImage; }
    void setViewImage(QImage *image) { m_viewImage = image; }
    QRect roi() const { return m_roi; }
    QRect inRect() const { return m_inRect; }
    int inDec() const { return m_inDec; }
    bool needsFilter() const { return m_needsFilter; }
    bool filterBusy() const { return m_filterBusy; }
    const QImage *originalImage() const { return m_originalImage.get(); }
    const QImage *processedImage() const { return m_processedImage.get(); }
    int paramHistoryStatus() const;

signals:
    void updateView(QRect &rect);
    void paramHistoryStatusChange(int status);

public slots:
    void setRoi(QRect &rect);
    virtual void modeChange(QRect &rect, int mode);
    // 0 clear, 1 record the module's current parameters, 2 undo, 3 redo; the status follows.
    void paramHistoryRequest(int cmd);
    virtual void requestUpdate(QRect &rect);
    void setInRectDec(QRect &rect, int dec);
    void doPreviewModeChanged(QRect &rect, int mode, int brightness);

protected:
    // Copies the unprocessed pixels of `rect` into the view image (modes 0 and 1); in mode 1
    // also `insert`'s rows. False without an `originalImage`.
    bool makeViewImage(const QRect &rect, const QImage *insert, bool overlay);
    // Copies `rect` (inside the image) of `originalImage` into a view image of the image's size.
    void copyOriginalInto(QImage &view, const QRect &rect) const;
    // Throws when a display image could not be allocated.
    static void checkAllocated(const QImage &image);
    // Throws when the buffers of a width x height image cannot fit in the memory left.
    static void checkFitsInMemory(int width, int height);
    void createParamHistory();
    void emitParamHistoryStatus();

    HvImageDataHost *m_host;
    HVFilterModuleInterace *m_module = nullptr;
    std::unique_ptr<QImage> m_originalImage;
    std::unique_ptr<QImage> m_processedImage;
    std::unique_ptr<HvParamHistory> m_paramHistory;
    uint8_t *m_planes[3] = {nullptr, nullptr, nullptr};
    int m_stride = 0;
    int m_imageTypeCode = 0;
    int m_width = 0;
    int m_height = 0;
    QRect m_roi;
    int m_viewMode = TrimapOverlay;
    QImage *m_viewImage = nullptr;
    bool m_needsFilter = true;
    bool m_filterBusy = false;
    QRect m_inRect;
    int m_inDec = 1;
};

#endif
