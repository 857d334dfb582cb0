// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status bar: part 0 is a fixed borderless label, part 1 a bordered text field
// that every message of the program goes to. At the right end of part 1 stand the open-order counts
// and, while a run reads detail pages, a progress bar; the message text stops short of them.
// Docked by its owner along the bottom edge.
#include <QWidget>
#include <array>

class QLabel;
class QProgressBar;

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

    // The empty text hides the counts.
    void setSummaryText(const QString& text);
    QLabel* summary() const { return summary_; }
    // done of total; a total of 0 or less hides the bar.
    void setProgress(int done, int total);
    QProgressBar* progressBar() const { return progress_; }

Q_SIGNALS:
    // The seller clicked the message: what came before it is in the log.
    void messageClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeRightEnd();

    std::array<QLabel*, 2> parts_{};
    QLabel* summary_;
    QProgressBar* progress_;
};

} // namespace quelbrin
