#include "shell/avatarpicture.h"

#include "shell/pcxreader.h"

#include <QMovie>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

// The resource lives in a static library, so it has to be registered by hand.
static void registerShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace quelbrin {

namespace {

bool startsWith(const Bytes& bytes, std::initializer_list<int> signature) {
    if (bytes.size() < signature.size())
        return false;
    return std::equal(signature.begin(), signature.end(), bytes.begin(),
                      [](int expected, std::uint8_t actual) { return expected < 0 || expected == actual; });
}

const char* qtFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::jpeg:
        return "JPEG";
    case PictureFormat::bmp:
        return "BMP";
    case PictureFormat::ico:
        return "ICO";
    case PictureFormat::cur:
        return "CUR";
    case PictureFormat::gif87a:
        return "GIF";
    case PictureFormat::png:
        return "PNG";
    default:
        return nullptr;
    }
}

} // namespace

PictureFormat pictureFormatOf(const Bytes& bytes) {
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return PictureFormat::jpeg;
    if (startsWith(bytes, {'B', 'M'}))
        return PictureFormat::bmp;
    if (startsWith(bytes, {0x00, 0x00, 0x01, 0x00}))
        return PictureFormat::ico;
    if (startsWith(bytes, {0x00, 0x00, 0x02, 0x00}))
        return PictureFormat::cur;
    if (startsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}))
        return PictureFormat::gif87a;
    if (startsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::gif89a;
    if (startsWith(bytes, {0x0A, -1, 0x01}))
        return PictureFormat::pcx;
    if (startsWith(bytes, {0x89, 0x50, 0x4E, 0x47}))
        return PictureFormat::png;
    return PictureFormat::none;
}

AvatarPicture::AvatarPicture(QWidget* parent) : QWidget(parent) {
    static const bool registered = (registerShellResources(), true);
    Q_UNUSED(registered);
    showPlaceholder();
}

AvatarPicture::~AvatarPicture() {
    clear();
}

void AvatarPicture::showPlaceholder() {
    clear();
    still_ = QImage(QStringLiteral(":/quelbrin/avatar-placeholder.png"));
    update();
}

void AvatarPicture::clear() {
    if (movie_)
        movie_->stop();
    movie_.reset();
    movieBuffer_.reset();
    movieBytes_.clear();
    still_ = QImage();
}

void AvatarPicture::setPictureBytes(const Bytes& bytes) {
    clear();
    update();
    const PictureFormat format = pictureFormatOf(bytes);
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    switch (format) {
    case PictureFormat::none:
        return;
    case PictureFormat::pcx:
        still_ = readPcx(raw);
        return;
    case PictureFormat::gif89a: {
        movieBytes_ = raw;
        movieBuffer_ = std::make_unique<QBuffer>(&movieBytes_);
        movieBuffer_->open(QIODevice::ReadOnly);
        movie_ = std::make_unique<QMovie>(movieBuffer_.get(), QByteArrayLiteral("GIF"));
        connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
        // Starting shows the first frame at once.
        if (movie_->isValid())
            movie_->start();
        if (movie_->currentImage().isNull())
            clear();
        return;
    }
    default:
        still_ = QImage::fromData(raw, qtFormatName(format));
        return;
    }
}

bool AvatarPicture::hasPicture() const {
    return !currentImage().isNull();
}

bool AvatarPicture::isAnimated() const {
    return movie_ && movie_->state() == QMovie::Running;
}

QImage AvatarPicture::currentImage() const {
    return movie_ ? movie_->currentImage() : still_;
}

void AvatarPicture::paintEvent(QPaintEvent*) {
    const QImage image = currentImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

} // namespace quelbrin
