// Opening and closing a checker, and its names.
#include "checker.h"
#include "errors.h"

#include "identity/deepcheck.h"
#include "identity/documenttypes.h"
#include "identity/numbercore.h"
#include "identity/provinces.h"

#include <QDate>

#include <algorithm>
#include <cstddef>
#include <cstring>

std::uint32_t quvexa_checker::nameId(const listcheck::CellRegion &region) const
{
    if (region.name.empty())
        return 0;
    const auto it = idOfName.find(region.name);
    return it == idOfName.end() ? 0 : it->second;
}

namespace capi {

bool calendarDay(std::uint32_t d)
{
    return identity::core::isCalendarDay(static_cast<int>(d / 10000), static_cast<int>(d / 100 % 100),
                                         static_cast<int>(d % 100));
}

std::uint32_t dayOrToday(std::uint32_t d) { return d != 0 ? d : identity::packedDate(QDate::currentDate()); }

bool readCheckOptions(const quvexa_check_options &given, quvexa_check_options *out, quvexa_error *error)
{
    if (given.struct_size < offsetof(quvexa_check_options, today) + sizeof given.today) {
        fail(error, QUVEXA_ERROR_ARGUMENT,
             "quvexa_check_options: struct_size not set (call quvexa_check_options_init)");
        return false;
    }
    std::memcpy(out, &given, std::min(given.struct_size, sizeof *out));
    out->struct_size = sizeof *out;
    for (std::uint32_t day : {out->today, out->age_on}) {
        if (day != 0 && !calendarDay(day)) {
            fail(error, QUVEXA_ERROR_ARGUMENT, "a date of the options is not a calendar day (yyyymmdd)");
            return false;
        }
    }
    if (out->threads < 0) {
        fail(error, QUVEXA_ERROR_ARGUMENT, "threads is negative");
        return false;
    }
    return true;
}

} // namespace capi

namespace {

// Every name a result can carry: the table's, the Taiwan permit's, the
// provinces of the 2023 card. The strings are made first and indexed
// after, so that the index's views stay put.
void numberNames(quvexa_checker &c)
{
    std::vector<std::string_view> wanted;
    for (std::size_t i = 0; i < c.cells->regionCount(); ++i)
        wanted.push_back(c.cells->regionAt(i).name);
    wanted.push_back(identity::docTypeInfo(identity::DocType::TaiwanResidencePermit).regionName);
    for (int code = 10; code < 100; ++code)
        if (const identity::Province *p = identity::provinceByCode(code))
            wanted.push_back(p->name);

    c.names.assign(1, std::string());
    std::unordered_map<std::string_view, std::uint32_t> seen;
    for (std::string_view name : wanted)
        if (!name.empty() && seen.emplace(name, 0).second)
            c.names.emplace_back(name);
    for (std::uint32_t id = 1; id < c.names.size(); ++id)
        c.idOfName.emplace(c.names[id], id);
    std::unordered_map<std::uint32_t, std::uint32_t> idOfCode; // the table's rows; a code without one has 0
    for (std::size_t i = 0; i < c.cells->regionCount(); ++i) {
        const listcheck::CellRegion r = c.cells->regionAt(i);
        if (!r.name.empty())
            idOfCode.emplace(r.code, c.idOfName.at(r.name));
    }
    c.idsOfCounty.resize(c.cells->regionCount());
    for (std::size_t i = 0; i < c.cells->regionCount(); ++i) {
        const std::uint32_t county = c.cells->regionAt(i).code;
        const std::uint32_t codes[3] = {identity::core::provinceKey(county), identity::core::cityKey(county), county};
        for (std::size_t k = 0; k < 3; ++k)
            if (const auto it = idOfCode.find(codes[k]); it != idOfCode.end())
                c.idsOfCounty[i][k] = it->second;
    }
}

} // namespace

extern "C" {

const char *quvexa_version(void) { return QUVEXA_VERSION_STRING; }

quvexa_checker *quvexa_open(const char *databasePath, quvexa_error *error)
{
    quvexa_checker *opened = nullptr;
    capi::guarded(error, [&] {
        auto c = std::make_unique<quvexa_checker>();
        c->dbFile = databasePath ? QString::fromUtf8(databasePath) : QString();
        if (databasePath && c->dbFile.isEmpty())
            return capi::fail(error, QUVEXA_ERROR_ARGUMENT, "the database path is empty");
        QString why;
        c->cells = listcheck::CellChecker::open(c->dbFile, &why);
        if (!c->cells)
            return capi::fail(error, QUVEXA_ERROR_DATABASE, QStringLiteral("%1: %2").arg(c->dbFile, why));
        numberNames(*c);
        opened = c.release();
        capi::succeed(error);
        return QUVEXA_OK;
    });
    return opened;
}

void quvexa_close(quvexa_checker *checker) { delete checker; }

const char *quvexa_name(const quvexa_checker *checker, uint32_t id)
{
    if (!checker || id >= checker->names.size())
        return "";
    return checker->names[id].c_str();
}

uint32_t quvexa_name_count(const quvexa_checker *checker)
{
    return checker ? static_cast<uint32_t>(checker->names.size()) : 0;
}

} // extern "C"
