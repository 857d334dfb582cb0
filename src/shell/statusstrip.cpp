#include "shell/statusstrip.h"

#include <QLabel>

namespace quelbrin {

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    int left = 0;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        auto* label = new QLabel(this);
        label->setGeometry(left, 0, partWidths[i], height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->setMargin(2);
        parts_[i] = label;
        left += partWidths[i];
    }
    parts_[1]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    parts_[0]->setText(QStringLiteral("状态"));
}

void StatusStrip::setPartText(int part, const QString& text) {
    if (part < 0 || part >= static_cast<int>(parts_.size()))
        return;
    parts_[static_cast<std::size_t>(part)]->setText(text);
}

QString StatusStrip::partText(int part) const {
    if (part < 0 || part >= static_cast<int>(parts_.size()))
        return {};
    return parts_[static_cast<std::size_t>(part)]->text();
}

QLabel* StatusStrip::part(int index) const {
    return parts_.at(static_cast<std::size_t>(index));
}

} // namespace quelbrin
