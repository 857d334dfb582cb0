// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/urgencydelegate.h"

#include <QPalette>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>

namespace quelbrin {
namespace {

constexpr double wantedContrast = 4.5;

double channelLuminance(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

struct Hue {
    int degrees; // -1 for grey
    double saturation;
};

Hue hueOf(Urgency urgency) {
    switch (urgency) {
    case Urgency::past:
        return {-1, 0.0};
    case Urgency::urgent:
        return {0, 0.8};
    case Urgency::soon:
        return {36, 1.0};
    case Urgency::none:
        break;
    }
    return {-1, 0.0};
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor urgencyColour(Urgency urgency, const QColor& background) {
    if (urgency == Urgency::none)
        return {};
    const Hue hue = hueOf(urgency);
    // Move away from the background's lightness towards the end that can give more contrast.
    const bool darken = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    const float h = hue.degrees < 0 ? -1.0f : float(hue.degrees) / 360.0f;
    QColor colour;
    for (int percent = 50; percent >= 0 && percent <= 100; percent += darken ? -1 : 1) {
        colour = QColor::fromHslF(h, float(hue.saturation), float(percent) / 100.0f);
        if (contrastRatio(colour, background) >= wantedContrast)
            break;
    }
    return colour.toRgb();
}

void UrgencyDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant mark = index.data(urgencyRole);
    if (!mark.isValid())
        return;
    const auto urgency = static_cast<Urgency>(mark.toInt());
    if (urgency == Urgency::none)
        return;
    // The style draws a selected cell's text in HighlightedText over Highlight and any other in
    // Text over Base; each colour group gets a colour for its own pair.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option->palette.setColor(group, QPalette::Text,
                                 urgencyColour(urgency, option->palette.color(group, QPalette::Base)));
        option->palette.setColor(group, QPalette::HighlightedText,
                                 urgencyColour(urgency, option->palette.color(group, QPalette::Highlight)));
    }
}

} // namespace quelbrin
