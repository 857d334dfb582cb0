// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control operations the page flow calls, over the main window's controls.
#include "flow/ports.h"

namespace quelbrin {

class MainWindow;
class PeriodTimer;

class WindowControls : public ControlsPort {
public:
    explicit WindowControls(MainWindow& window);

    void setStatusText(int part, const std::string& text) override;
    void setWindowCaption(const std::string& text) override;
    void setButtonEnabled(Button button, bool enabled) override;
    void setPictureBytes(const Bytes& bytes) override;
    void setTimerPeriod(Timer timer, int milliseconds) override;
    int timerPeriod(Timer timer) const override;
    bool copyToClipboard(const std::string& text) override;
    void showListSummary(const std::string& text) override;
    void showProgress(int done, int total) override;
    void showMessage(const std::string& title, const std::string& text) override;
    void announce(const std::string& title, const std::string& text) override;

private:
    PeriodTimer& timerOf(Timer timer) const;

    MainWindow& window_;
};

} // namespace quelbrin
