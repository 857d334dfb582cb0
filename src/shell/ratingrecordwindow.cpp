// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ratingrecordwindow.h"

#include "shell/recordtable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace quelbrin {

namespace {

constexpr std::array<int, recordColumnCount> columnWidths{110, 160, 110, 140, 50, 220, 70, 180};

QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Seconds since the epoch at the start of day, in the seller's own time zone.
std::int64_t startOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

} // namespace

RatingRecordWindow::RatingRecordWindow(RatingRecordSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(source) {
    setWindowTitle(QStringLiteral("评价记录"));
    setAttribute(Qt::WA_QuitOnClose, false);

    shop_ = new QComboBox(this);
    way_ = new QComboBox(this);
    way_->addItem(QStringLiteral("全部方式"), -1);
    for (const RatingWay way : {RatingWay::hand, RatingWay::batch, RatingWay::guard})
        way_->addItem(qs(wayText(way)), static_cast<int>(way));
    byDate_ = new QCheckBox(QStringLiteral("日期"), this);
    from_ = new QDateEdit(QDate::currentDate().addDays(-30), this);
    to_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    export_ = new QPushButton(QStringLiteral("导出CSV…"), this);
    count_ = new QLabel(this);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("店铺"), this));
    filters->addWidget(shop_);
    filters->addWidget(new QLabel(QStringLiteral("方式"), this));
    filters->addWidget(way_);
    filters->addSpacing(8);
    filters->addWidget(byDate_);
    filters->addWidget(from_);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(to_);
    filters->addStretch(1);
    filters->addWidget(count_);
    filters->addWidget(export_);

    table_ = makeRecordTable(this, {recordTitles().begin(), recordTitles().end()},
                             {columnWidths.begin(), columnWidths.end()});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    resize(1100, 520);

    new CopyKeyFilter(*table_, [this] { copySelectedRows(); });
    for (QComboBox* box : {shop_, way_})
        connect(box, &QComboBox::currentIndexChanged, this, &RatingRecordWindow::applyFilter);
    connect(byDate_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
        applyFilter();
    });
    for (QDateEdit* edit : {from_, to_})
        connect(edit, &QDateEdit::dateChanged, this, &RatingRecordWindow::applyFilter);
    connect(export_, &QPushButton::clicked, this, &RatingRecordWindow::chooseExportFile);
    refresh();
}

void RatingRecordWindow::refresh() {
    all_ = source_.ratings();
    fillShops();
    applyFilter();
}

void RatingRecordWindow::fillShops() {
    // Every shop the record names, under its latest nick.
    std::map<std::string, std::string> shops;
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
        shops[it->seller] = shopText(*it);
    fillShopChoices(*shop_, shops);
}

void RatingRecordWindow::showShop(const std::string& seller) {
    if (const int at = shop_->findData(QString::fromStdString(seller)); at >= 0)
        shop_->setCurrentIndex(at);
}

RecordFilter RatingRecordWindow::filter() const {
    RecordFilter filter;
    filter.seller = shop_->currentData().toString().toStdString();
    if (const int way = way_->currentData().toInt(); way >= 0)
        filter.way = static_cast<RatingWay>(way);
    if (byDate_->isChecked()) {
        // Both days whole, whichever way round they were given.
        const QDate first = std::min(from_->date(), to_->date());
        const QDate last = std::max(from_->date(), to_->date());
        filter.from = startOf(first);
        filter.to = startOf(last.addDays(1));
    }
    return filter;
}

void RatingRecordWindow::applyFilter() {
    shown_ = filterRecord(all_, filter());
    std::vector<std::vector<std::string>> rows;
    rows.reserve(shown_.size());
    for (const RecordedRating& rating : shown_) {
        const RecordCells cells = recordCells(rating);
        rows.emplace_back(cells.begin(), cells.end());
    }
    fillRecordTable(*table_, rows);
    count_->setText(QStringLiteral("共%1条").arg(shown_.size()));
    export_->setEnabled(!shown_.empty());
}

bool RatingRecordWindow::copySelectedRows() {
    std::vector<RecordedRating> selected;
    for (const std::size_t row : selectedRecordRows(*table_))
        selected.push_back(shown_[row]);
    return !selected.empty() && copyRecordText(recordAsTabSeparatedText(selected));
}

bool RatingRecordWindow::exportCsv(const QString& path) const {
    return writeWholeFile(path, recordAsCsv(shown_));
}

void RatingRecordWindow::chooseExportFile() {
    exportCsvAsked(this, QStringLiteral("评价记录"), [this](const QString& path) { return exportCsv(path); });
}

} // namespace quelbrin
