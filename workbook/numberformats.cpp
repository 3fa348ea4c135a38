/*
 * Reads a styles part event by event and records, in order, whether each xf inside cellXfs shows
 * its number as a date, so a cell's s index selects its entry. Custom numFmt codes are gathered
 * into a map from id to date-ness as they appear. Each xf then looks its numFmtId up in that map,
 * and an id the map lacks is judged by the built-in rules. For this reason a numFmt seen after the
 * cellXfs has no effect on them. Too many xf entries stop the parser, and read reports the error
 * once the parse returns.
 */
#include "workbook/numberformats.h"

#include "workbook/packagelayout.h"
#include "workbook/xmlparser.h"

#include <cstdlib>
#include <unordered_map>

namespace workbook {

class StylesHandler : public XmlHandler {
public:
    CellFormats &formats;
    const ReadLimits &limits;
    XmlParser *parser = nullptr;
    std::string error;
    // Holds one entry per custom numFmtId. A repeated id keeps the last code's answer.
    std::unordered_map<std::uint32_t, bool> custom; // numFmtId: a date format
    bool inCellXfs = false;

    StylesHandler(CellFormats &f, const ReadLimits &l) : formats(f), limits(l) {}

    // A missing attribute gives 0, and strtoul also gives 0 for text that does not start with
    // digits.
    static std::uint32_t number(const char *text)
    {
        return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
    }

    void startElement(std::string_view name, const char **attributes) override
    {
        if (name == "numFmt") {
            const char *code = attribute(attributes, "formatCode");
            // Once the map is full, later custom codes are ignored, and their ids fall back to the
            // built-in rules.
            if (custom.size() < limits.maxCellFormats)
                custom[number(attribute(attributes, "numFmtId"))] = code && isDateFormatCode(code);
        } else if (name == "cellXfs") {
            // xf elements also occur under cellStyleXfs. Only those under cellXfs line up with a
            // cell's s attribute, so the flag separates them.
            inCellXfs = true;
        } else if (name == "xf" && inCellXfs) {
            if (formats.m_date.size() >= limits.maxCellFormats) {
                error = "more than " + std::to_string(limits.maxCellFormats) + " cell formats";
                // parseWholePart counts a stopped parse as success. The error left here is what
                // read checks afterwards.
                parser->stop();
                return;
            }
            const std::uint32_t id = number(attribute(attributes, "numFmtId"));
            // Custom formats start at 164; a custom code may also replace a
            // built-in id, and then the code decides.
            const auto c = custom.find(id);
            const bool date = c != custom.end() ? c->second : isDateFormatId(id);
            formats.m_date.push_back(date);
        }
    }

    void endElement(std::string_view name) override
    {
        if (name == "cellXfs")
            inCellXfs = false;
    }

    void characters(const char *, int) override {}
};

bool CellFormats::read(const ZipArchive &archive, UnpackBudget &budget, std::string_view part, std::string *error)
{
    StylesHandler handler(*this, budget.limits);
    XmlParser parser(handler, budget.limits.maxMarkupDepth, kSpreadsheetMlNamespaces);
    handler.parser = &parser;
    // A true result can still hide the handler's limit error, which the next check turns into a
    // failure naming the part.
    if (!parseWholePart(archive, budget, part, budget.limits.maxStructurePartBytes, handler, parser, error))
        return false;
    if (!handler.error.empty()) {
        *error = std::string(part) + ": " + handler.error;
        return false;
    }
    return true;
}

} // namespace workbook
