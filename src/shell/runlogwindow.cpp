// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/runlogwindow.h"

#include "shell/recordtable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace quelbrin {

// Shows a RunLogSource's lines in a table, narrowed by a shop box and a kind box. refresh() copies
// every line into all_, rebuilds the shop choices and then calls applyFilter(), which computes
// shown_ and refills the table, the count and the export button. The filter lives only in the two
// boxes' current data, and copying and CSV export both read shown_, so they always follow what the
// filter lets through.
RunLogWindow::RunLogWindow(RunLogSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source) {
    setWindowTitle(QStringLiteral("运行记录"));
    setAttribute(Qt::WA_QuitOnClose, false);

    shop_ = new QComboBox(this);
    kind_ = new QComboBox(this);
    // The data -1 marks all kinds; filter() sets a kind only for data 0 or above.
    kind_->addItem(QStringLiteral("全部类型"), -1);
    for (const RunKind kind : runKinds())
        kind_->addItem(QString::fromStdString(runKindText(kind)), static_cast<int>(kind));
    export_ = new QPushButton(QStringLiteral("导出CSV…"), this);
    count_ = new QLabel(this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("店铺"), this));
    filters->addWidget(shop_);
    filters->addWidget(new QLabel(QStringLiteral("类型"), this));
    filters->addWidget(kind_);
    filters->addStretch(1);
    filters->addWidget(count_);
    filters->addWidget(export_);

    table_ = makeRecordTable(this, {runLogTitles().begin(), runLogTitles().end()}, {140, 130, 100});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    resize(1000, 520);

    new CopyKeyFilter(*table_, [this] { copySelectedRows(); });
    // A change in either box reruns applyFilter.
    for (QComboBox* box : {shop_, kind_})
        connect(box, &QComboBox::currentIndexChanged, this, &RunLogWindow::applyFilter);
    connect(export_, &QPushButton::clicked, this, [this] {
        exportCsvAsked(this, QStringLiteral("运行记录"),
                       [this](const QString& path) { return exportCsv(path); });
    });
    // Filled at once, so the window opens with the log already in it.
    refresh();
}

void RunLogWindow::refresh() {
    all_ = source_.runLines();
    fillShops();
    applyFilter();
}

void RunLogWindow::fillShops() {
    // Every shop the log names, under its latest nick; the store's lines are of no shop.
    std::map<std::string, std::string> shops;
    // Walking oldest to newest lets the newest line overwrite: seller s named "A" in an old line
    // and "B" in a newer one ends as "B".
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
        if (!it->seller.empty())
            shops[it->seller] = runShopText(*it);
    fillShopChoices(*shop_, shops);
}

RunLogFilter RunLogWindow::filter() const {
    RunLogFilter filter;
    filter.seller = shop_->currentData().toString().toStdString();
    if (const int kind = kind_->currentData().toInt(); kind >= 0)
        filter.kind = static_cast<RunKind>(kind);
    return filter;
}

void RunLogWindow::applyFilter() {
    // shown_ is kept because copying and export index into it.
    shown_ = filterRunLog(all_, filter());
    std::vector<std::vector<std::string>> rows;
    rows.reserve(shown_.size());
    for (const RunLine& line : shown_) {
        const RunLogCells cells = runLogCells(line);
        rows.emplace_back(cells.begin(), cells.end());
    }
    fillRecordTable(*table_, rows);
    count_->setText(QStringLiteral("共%1条").arg(shown_.size()));
    export_->setEnabled(!shown_.empty());
}

bool RunLogWindow::copySelectedRows() {
    std::vector<RunLine> selected;
    // Each selected table row is used directly as an index into shown_, the list the table was
    // last filled from.
    for (const std::size_t row : selectedRecordRows(*table_))
        selected.push_back(shown_[row]);
    // With nothing selected it returns false without touching the clipboard.
    return !selected.empty() && copyRecordText(runLogAsTabSeparatedText(selected));
}

bool RunLogWindow::exportCsv(const QString& path) const {
    // Writes shown_, not all_, so the file matches the filtered table.
    return writeWholeFile(path, runLogAsCsv(shown_));
}

} // namespace quelbrin
