#pragma once
// The main window's status bar: part 0 is a fixed borderless label, part 1 a bordered text field
// that every message of the program goes to. Docked by its owner along the bottom edge.
#include <QWidget>
#include <array>

class QLabel;

namespace quelbrin {

class StatusStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 20;
    static constexpr std::array<int, 2> partWidths{40, 1223};

    explicit StatusStrip(QWidget* parent = nullptr);

    // An index outside 0-1 changes nothing.
    void setPartText(int part, const QString& text);
    QString partText(int part) const;
    QLabel* part(int index) const;

private:
    std::array<QLabel*, 2> parts_{};
};

} // namespace quelbrin
