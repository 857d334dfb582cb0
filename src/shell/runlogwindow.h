// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 运行记录: every act of the program, newest first, with a filter by shop and by kind; Ctrl+C copies
// the selected lines as the lists copy theirs, and 导出CSV… writes the lines shown to a file the
// seller picks.
#include "flow/runlog.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace quelbrin {

// Where the log comes from: the store in the program, a list of its own in a test.
class RunLogSource {
public:
    virtual ~RunLogSource() = default;
    // Newest first.
    virtual std::vector<RunLine> runLines() = 0;
};

class RunLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit RunLogWindow(RunLogSource& source, QWidget* parent = nullptr);

    // Reads the log again; the filter stays as the seller set it.
    void refresh();
    // The lines the filter lets through, newest first.
    const std::vector<RunLine>& shown() const { return shown_; }
    // The selected lines, from the top, on the clipboard with the titles; false when none is.
    bool copySelectedRows();
    // The lines shown, as a CSV file at path; false when it could not be written whole.
    bool exportCsv(const QString& path) const;

    QTreeWidget& table() const { return *table_; }
    QComboBox& shopFilter() const { return *shop_; }
    QComboBox& kindFilter() const { return *kind_; }
    QPushButton& exportButton() const { return *export_; }

private:
    RunLogFilter filter() const;
    void applyFilter();
    void fillShops();

    RunLogSource& source_;
    std::vector<RunLine> all_;
    std::vector<RunLine> shown_;
    QComboBox* shop_;
    QComboBox* kind_;
    QPushButton* export_;
    QLabel* count_;
    QTreeWidget* table_;
};

} // namespace quelbrin
