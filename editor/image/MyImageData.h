#ifndef MYIMAGEDATA_H
#define MYIMAGEDATA_H

#include <QPixmap>
#include <QVector>

#include "HvConversionProfiles.h"
#include "HvImageData.h"
#include "HvImageRecords.h"

class HvTrimapHistory;
class PresetItem;

// Every image buffer of the editor and the filter runs over them: the preview region at the
// view's decimation, the whole image for the result, and a small whole image for thumbnails.
// The input record wraps the hand-off planes (signed 16-bit samples 0..32767), so the result
// of a full-size run goes straight back to the host. Failures that leave no usable image are
// thrown as text (const char *), which start-up reports.
class MyImageData : public HvImageData
{
    Q_OBJECT

public:
    explicit MyImageData(HvImageDataHost *host, QObject *parent = nullptr);
    ~MyImageData() override;

    // Builds every buffer over the planes; `viewImage` is the first preview view's image.
    // Grey images (type codes 16 and 32) carry their samples in plane 0 only.
    int setup(uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int stride, int imageTypeCode, int width,
              int height, QImage *viewImage);

    int doFilter(const QFileInfo &filterFile) override;
    // Each returns 1, or the engine's code when a region copy failed (the module then has no
    // images, so it cannot run on stale ones).
    int setupIOImages();
    int setupThumbIOImages(int dec);
    void setupFullIOImages(bool final);
    // 1 with the thumbnail made; 0 when the filter did not succeed (no thumbnail).
    int doFilterForThumb(const QFileInfo &filterFile, PresetItem *item, QPixmap &thumbnail);
    // The engine's code: 1 when the planes now hold the full-size output, 0 when there was none.
    int copyHVPImageOutToIn();
    int refreshOriginalImage(const HVPImage *record, QImage &image);
    void pasteProcessedImage(const QImage &image, const QRect &rect);
    // Composes the view image over `rect` for the view mode (0, 1 and 5).
    void composeViewRect(const QRect &rect);

    // The decimation of thumbnail runs for a preview region: about 240 x 180 pixels.
    static int thumbnailDecimation(const QRect &region);

    void setFilterBlocked(bool blocked) { m_filterBlocked = blocked; }
    bool filterBlocked() const { return m_filterBlocked; }
    QRect processedRect() const { return m_processedRect; }
    QRect pendingComputeRect() const { return m_pendingComputeRect; }
    void setPendingComputeRect(const QRect &rect) { m_pendingComputeRect = rect; }
    int trimapHistoryStatus() const;

    QImage *trimapImage() const { return m_trimapImage.get(); }
    QImage *maskImage() const { return m_maskImage.get(); }
    QImage *starMaskImage() const { return m_starMaskImage.get(); }
    const HVPImage *inImage() const { return m_inImage.get(); }
    const HVPImage *inMask() const { return m_inMask.get(); }
    const HVPImage *outImage() const { return m_outImage.get(); }
    const QVector<HVPImage *> &inputs() const { return m_inputs; }
    const QVector<HVPImage *> &masks() const { return m_masks; }
    const QVector<HVPImage *> &outputs() const { return m_outputs; }

signals:
    void trimapHistoryStatusChange(int status);
    void modeChanged(QRect &rect);
    void filterDone();

public slots:
    void modeChange(QRect &rect, int mode) override;
    void requestUpdate(QRect &rect) override;
    // 0 reset, 1 push the trimap, 2 undo, 3 redo; the status follows.
    void trimapHistoryRequest(int cmd);
    void handleFilterDone(int errorCode);
    void onStarMaskUpdated();

private:
    // Converts a record into a display image with the current colour profiles.
    int toDisplay(const HVPImage *record, QImage &image);
    void setImages();
    // Copies `region` of the input and the mask into `input` and `mask` and hands them to the
    // module with `output`; on failure the module gets no images.
    int handRegionToModule(const int32_t region[5], HVPImage *input, HVPImage *mask, HVPImage *output,
                           const char *failureTrace);
    void clearImages();
    void createTrimapHistory();
    std::unique_ptr<QImage> indexed8Image(uint8_t fill) const;
    // The preview view a processed image goes to, and its index.
    int pasteTarget();
    void reportEngineFailure(int code, const QString &title, const QString &detail) const;

    HvConversionProfiles m_profiles;
    std::unique_ptr<QImage> m_trimapImage;
    std::unique_ptr<QImage> m_maskImage;
    std::unique_ptr<QImage> m_starMaskImage;
    HvImageRecords::Owned m_inImage;
    HvImageRecords::Owned m_inMask;
    HvImageRecords::Owned m_outImage;
    HvImageRecords::Owned m_roiInImage;
    HvImageRecords::Owned m_roiMaskImage;
    HvImageRecords::Owned m_roiOutImage;
    HvImageRecords::Owned m_thumbInImage;
    HvImageRecords::Owned m_thumbMaskImage;
    HvImageRecords::Owned m_thumbOutImage;
    QVector<HVPImage *> m_inputs;
    QVector<HVPImage *> m_masks;
    QVector<HVPImage *> m_outputs;
    std::unique_ptr<HvTrimapHistory> m_trimapHistory;
    QRect m_pendingComputeRect;
    // Mask view background (red, green, blue) and the trimap's keep and cut levels.
    uint8_t m_backgroundColour[3] = {100, 100, 100};
    uint8_t m_keepLevel = 255;
    uint8_t m_cutLevel = 0;
    bool m_filterBlocked = false;
    QRect m_processedRect;
};

#endif
