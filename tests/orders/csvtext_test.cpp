// SPDX-License-Identifier: GPL-3.0-or-later
#include "orders/csvtext.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quelbrin {
namespace {

namespace fs = std::filesystem;

// What Python's csv module, as a spreadsheet script would use it, reads back from text.
std::vector<std::vector<std::string>> readBackWithPython(const std::string& text) {
    const fs::path folder = fs::temp_directory_path() / ("csvtext-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "in.csv", std::ios::binary) << text;
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                               "open(sys.argv[2],'w',encoding='utf-8',newline='').write("
                               "'\\x1e'.join('\\x1f'.join(r) for r in rows))\n";
    std::ofstream(folder / "read.py") << script;
    const std::string command = "python3 '" + (folder / "read.py").string() + "' '" +
                                (folder / "in.csv").string() + "' '" + (folder / "out.txt").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::stringstream out;
    out << std::ifstream(folder / "out.txt", std::ios::binary).rdbuf();
    fs::remove_all(folder);
    std::vector<std::vector<std::string>> rows;
    std::string row;
    std::istringstream rowsIn(out.str());
    while (std::getline(rowsIn, row, '\x1e')) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t sep; (sep = row.find('\x1f', start)) != std::string::npos; start = sep + 1)
            fields.push_back(row.substr(start, sep - start));
        fields.push_back(row.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

TEST(CsvText, ASpreadsheetReadsBackEveryFieldAsWritten) {
    const std::vector<std::vector<std::string>> rows{
        {"店铺", "订单号", "买家", "评价时间", "评价", "评语", "方式", "结果"},
        {"晨光小铺", "180928112565412345", "星星点灯", "2026-12-13 20:00:00", "好评", "谢谢惠顾，欢迎再来！",
         "批量", "评价成功"},
        {"a,b", "say \"hi\"", "two\nlines", "crlf\r\nline", " edge spaces ", "", "🐼野家的", "待确认"},
    };
    const std::string text = csvText(rows);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0U);
    EXPECT_NE(text.find("评价成功\r\n"), std::string::npos);
    EXPECT_EQ(readBackWithPython(text), rows);
}

TEST(CsvText, AFieldASpreadsheetWouldRunIsKeptAsText) {
    const std::vector<std::vector<std::string>> rows{
        {"=HYPERLINK(\"http://x\")", "+1", "-2", "@SUM(A1)", "\tx", "a=b"}};
    const std::vector<std::vector<std::string>> shown{
        {"'=HYPERLINK(\"http://x\")", "'+1", "'-2", "'@SUM(A1)", "'\tx", "a=b"}};
    EXPECT_EQ(readBackWithPython(csvText(rows)), shown);
}

} // namespace
} // namespace quelbrin
