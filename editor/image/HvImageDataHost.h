#ifndef HVIMAGEDATAHOST_H
#define HVIMAGEDATAHOST_H

#include <QFileInfo>
#include <QImage>
#include <QRect>

class PresetItem;
class QWidget;

// What the image data needs of the window that shows it: the preview views it paints into,
// the progress bar, the filter the user chose, and the preset values a thumbnail runs with.
class HvImageDataHost
{
public:
    virtual ~HvImageDataHost() {}

    // The window whose screen's colour profile display images are made for; may be null.
    virtual QWidget *imageDataWindow() = 0;
    virtual QFileInfo currentFilterFile() const = 0;
    virtual void updateProgressBar(int portion, int total) = 0;

    // One or two preview views, each with a full-size ARGB32 view image and its preview mode.
    virtual int previewViewCount() const = 0;
    virtual QImage *previewViewImage(int view) = 0;
    virtual int previewViewMode(int view) const = 0;
    virtual void repaintPreviewView(int view, const QRect &imageRect) = 0;

    virtual void loadPresetValues(PresetItem *item) = 0;
};

#endif
