#ifndef HVFITIMAGEVIEW_H
#define HVFITIMAGEVIEW_H

#include <QImage>
#include <QPixmap>
#include <QWidget>

// Shows one image as large as the widget allows, keeping its proportions.
class HvFitImageView : public QWidget
{
    Q_OBJECT

public:
    explicit HvFitImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // Where the image is drawn at the current size.
    QRect imageRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QPixmap m_scaled; // the image at the last drawn size, so repaints do not rescale
};

#endif
