// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 评价记录: every rating the program made or saw confirmed, newest first, with a filter by shop,
// by way and by date; Ctrl+C copies the selected lines as the lists copy theirs, and 导出CSV…
// writes the lines shown to a file the seller picks.
#include "flow/ratingrecord.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace quelbrin {

// Where the record comes from: the store in the program, a list of its own in a test.
class RatingRecordSource {
public:
    virtual ~RatingRecordSource() = default;
    // Newest first.
    virtual std::vector<RecordedRating> ratings() = 0;
};

class RatingRecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit RatingRecordWindow(RatingRecordSource& source, QWidget* parent = nullptr);

    // Reads the record again; the filter stays as the seller set it.
    void refresh();
    // The filter set to the shop of seller, when the record names it.
    void showShop(const std::string& seller);
    // The lines the filter lets through, newest first.
    const std::vector<RecordedRating>& shown() const { return shown_; }
    // The selected lines, from the top, on the clipboard with the titles; false when none is.
    bool copySelectedRows();
    // The lines shown, as a CSV file at path; false when it could not be written whole.
    bool exportCsv(const QString& path) const;

    QTreeWidget& table() const { return *table_; }
    QComboBox& shopFilter() const { return *shop_; }
    QComboBox& wayFilter() const { return *way_; }
    QCheckBox& dateFilter() const { return *byDate_; }
    QDateEdit& fromDate() const { return *from_; }
    QDateEdit& toDate() const { return *to_; }
    QPushButton& exportButton() const { return *export_; }

private:
    RecordFilter filter() const;
    void applyFilter();
    void fillShops();
    void chooseExportFile();

    RatingRecordSource& source_;
    std::vector<RecordedRating> all_;
    std::vector<RecordedRating> shown_;
    QComboBox* shop_;
    QComboBox* way_;
    QCheckBox* byDate_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* export_;
    QLabel* count_;
    QTreeWidget* table_;
};

} // namespace quelbrin
