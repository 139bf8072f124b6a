#ifndef HVPREVIEWVIEW_H
#define HVPREVIEWVIEW_H

#include <QPixmap>
#include <QWidget>

// Shows a view image (full image size) scaled to fit, proportions kept. It always shows the
// whole image, so its visible rectangle is the image and its decimation follows the fit.
class HvPreviewView : public QWidget
{
    Q_OBJECT

public:
    explicit HvPreviewView(QWidget *parent = nullptr);

    // Not owned; null shows an empty view.
    void setViewImage(const QImage *image);
    const QImage *viewImage() const { return m_image; }
    // The view image changed inside `imageRect` (image pixels).
    void imageChanged(const QRect &imageRect);

    // In image pixels: the whole image.
    QRect visibleRect() const;
    // How many image pixels make one screen pixel at the current fit: int(1 / scale), at least 1.
    int decimation() const;
    // Where the image is drawn in the widget.
    QRect imageRectOnScreen() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage *m_image = nullptr;
    QPixmap m_scaled; // the view image at the drawn size; rebuilt when the image or size changes
};

#endif
