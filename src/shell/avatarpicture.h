#pragma once
// The seller's picture, stretched to the box. The decoder is chosen by the leading signature alone;
// bytes of any other kind leave the box without a picture.
#include "fetch/bytes.h"

#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <memory>

class QMovie;

namespace quelbrin {

enum class PictureFormat { none, jpeg, bmp, ico, cur, gif87a, gif89a, pcx, png };

PictureFormat pictureFormatOf(const Bytes& bytes);

class AvatarPicture : public QWidget {
    Q_OBJECT
public:
    explicit AvatarPicture(QWidget* parent = nullptr);
    ~AvatarPicture() override;

    // Drops the picture shown so far, then shows the bytes if their kind is one of the listed ones.
    void setPictureBytes(const Bytes& bytes);
    void showPlaceholder();

    bool hasPicture() const;
    bool isAnimated() const;
    // The picture as painted now (the current frame of an animation); null when empty.
    QImage currentImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clear();

    QImage still_;
    QByteArray movieBytes_;
    std::unique_ptr<QBuffer> movieBuffer_;
    std::unique_ptr<QMovie> movie_;
};

} // namespace quelbrin
