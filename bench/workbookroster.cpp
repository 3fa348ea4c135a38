#include "bench/workbookroster.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <random>

namespace workbookbench {

std::vector<RosterRow> makeRoster(int rows)
{
    static const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    static const char *const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇"};
    std::mt19937 engine(16);
    const auto random = [&engine] { return static_cast<unsigned>(engine()); };
    std::vector<RosterRow> roster;
    roster.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const unsigned days = 20000 + random() % 15000; // 1954 to 1995
        char number[19];
        std::snprintf(number, sizeof number, "1101011%03u%04u%03u%c", 950 + days % 45, 101 + days % 1128,
                      random() % 1000, "0123456789X"[random() % 11]);
        roster.push_back({std::string(kSurnames[random() % 10]) + kGiven[random() % 12], number,
                          static_cast<double>(days), (random() & 1) ? "男" : "女"});
    }
    return roster;
}

bool writeRoster(const std::vector<RosterRow> &roster, const char *path)
{
    lxw_workbook *wb = workbook_new(path);
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "名单");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char *const header[] = {"姓名", "身份证号", "出生日期", "性别"};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_write_string(ws, 0, c, header[c], nullptr);
    lxw_row_t r = 1;
    for (const RosterRow &row : roster) {
        worksheet_write_string(ws, r, 0, row.name.c_str(), nullptr);
        if (r % 10 == 0 && row.number.back() != 'X')
            worksheet_write_number(ws, r, 1, std::stod(row.number), nullptr);
        else
            worksheet_write_string(ws, r, 1, row.number.c_str(), nullptr);
        worksheet_write_number(ws, r, 2, row.birthDate, date);
        worksheet_write_string(ws, r, 3, row.sex.c_str(), nullptr);
        ++r;
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace workbookbench
