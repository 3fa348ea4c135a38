#include "workbook/packagelayout.h"

#include "workbook/xmlparser.h"

#include <cstring>

namespace workbook {

namespace {

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The relations of one part: Id, Type and Target of each.
struct Relation {
    std::string id;
    std::string type;
    std::string target;
};

class RelationsHandler : public XmlHandler {
public:
    std::vector<Relation> relations;
    std::uint32_t maxRelations = 0;
    XmlParser *parser = nullptr;
    bool tooMany = false;

    void startElement(std::string_view name, const char **attributes) override
    {
        if (name != "Relationship")
            return;
        const char *mode = attribute(attributes, "TargetMode");
        if (mode && std::strcmp(mode, "External") == 0)
            return;
        const char *id = attribute(attributes, "Id");
        const char *type = attribute(attributes, "Type");
        const char *target = attribute(attributes, "Target");
        if (!id || !type || !target)
            return;
        if (relations.size() >= maxRelations) {
            tooMany = true;
            parser->stop();
            return;
        }
        relations.push_back({id, type, target});
    }
    void endElement(std::string_view) override {}
    void characters(const char *, int) override {}
};

bool readRelations(const ZipArchive &archive, UnpackBudget &budget, std::string_view relsPart,
                   std::vector<Relation> *relations, std::string *error)
{
    RelationsHandler handler;
    XmlParser parser(handler, budget.limits.maxMarkupDepth, kRelationshipsNamespaces);
    handler.parser = &parser;
    handler.maxRelations = budget.limits.maxSheets * 4 + 64;
    if (!parseWholePart(archive, budget, relsPart, budget.limits.maxStructurePartBytes, handler, parser, error))
        return false;
    if (handler.tooMany) {
        *error = std::string(relsPart) + ": too many relations";
        return false;
    }
    *relations = std::move(handler.relations);
    return true;
}

std::string relationsPartOf(std::string_view part)
{
    const std::size_t slash = part.rfind('/');
    const std::string_view dir = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(dir) + "_rels/" + std::string(file) + ".rels";
}

class WorkbookHandler : public XmlHandler {
public:
    PackageLayout *parts = nullptr;
    std::vector<std::string> relationIds;
    std::uint32_t maxSheets = 0;
    XmlParser *parser = nullptr;
    bool tooMany = false;
    bool sawWorkbook = false;

    void startElement(std::string_view name, const char **attributes) override
    {
        if (name == "workbook") {
            sawWorkbook = true;
        } else if (name == "workbookPr") {
            const char *d = attribute(attributes, "date1904");
            parts->date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        } else if (name == "sheet") {
            if (parts->sheets.size() >= maxSheets) {
                tooMany = true;
                parser->stop();
                return;
            }
            const char *sheetName = attribute(attributes, "name");
            const char *state = attribute(attributes, "state");
            const char *id = attribute(attributes, "id"); // r:id
            SheetPart sheet;
            sheet.name = sheetName ? sheetName : "";
            sheet.hidden = state && std::strcmp(state, "visible") != 0;
            parts->sheets.push_back(std::move(sheet));
            relationIds.emplace_back(id ? id : "");
        }
    }
    void endElement(std::string_view) override {}
    void characters(const char *, int) override {}
};

} // namespace

std::string resolvePartName(std::string_view sourcePart, std::string_view target)
{
    std::string path;
    if (!target.empty() && target.front() == '/') {
        path = std::string(target.substr(1));
    } else {
        const std::size_t slash = sourcePart.rfind('/');
        path = (slash == std::string_view::npos ? std::string() : std::string(sourcePart.substr(0, slash + 1)))
            + std::string(target);
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string &s : segments) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}

bool parseWholePart(const ZipArchive &archive, UnpackBudget &budget, std::string_view part, std::uint64_t limit,
                    XmlHandler &handler, XmlParser &parser, std::string *error)
{
    (void)handler;
    ZipPartReader reader(archive, budget, limit);
    if (!reader.open(part, error))
        return false;
    std::string why;
    switch (parser.parse(reader, &why)) {
    case XmlParser::Status::Ok:
    case XmlParser::Status::Stopped:
        return true;
    case XmlParser::Status::Suspended:
        *error = std::string(part) + ": the reading paused unexpectedly";
        return false;
    case XmlParser::Status::Failed:
        break;
    }
    // Messages of the zip layer name the part already.
    *error = why.rfind(std::string(part) + ":", 0) == 0 ? why : std::string(part) + ": " + why;
    return false;
}

bool findWorkbookPart(const ZipArchive &archive, UnpackBudget &budget, std::string *part, std::string *error)
{
    if (archive.contains("_rels/.rels")) {
        std::vector<Relation> relations;
        if (!readRelations(archive, budget, "_rels/.rels", &relations, error))
            return false;
        for (const Relation &r : relations) {
            if (endsWith(r.type, "/officeDocument")) {
                const std::string name = resolvePartName("", r.target);
                // A Word or PowerPoint package has an office document too.
                if (endsWith(name, "workbook.xml") && archive.contains(name)) {
                    *part = name;
                    return true;
                }
            }
        }
    }
    if (archive.contains("xl/workbook.xml")) {
        *part = "xl/workbook.xml";
        return true;
    }
    part->clear();
    return true;
}

bool readPackageLayout(const ZipArchive &archive, UnpackBudget &budget, PackageLayout *parts, std::string *error)
{
    if (!findWorkbookPart(archive, budget, &parts->workbookPart, error))
        return false;
    if (parts->workbookPart.empty()) {
        *error = "the workbook part is missing";
        return false;
    }
    WorkbookHandler handler;
    XmlParser parser(handler, budget.limits.maxMarkupDepth, kSpreadsheetMlNamespaces);
    handler.parts = parts;
    handler.parser = &parser;
    handler.maxSheets = budget.limits.maxSheets;
    if (!parseWholePart(archive, budget, parts->workbookPart, budget.limits.maxStructurePartBytes, handler, parser,
                        error))
        return false;
    if (handler.tooMany) {
        *error = parts->workbookPart + ": more than " + std::to_string(budget.limits.maxSheets) + " sheets";
        return false;
    }
    if (!handler.sawWorkbook) {
        *error = parts->workbookPart + ": not a workbook part";
        return false;
    }

    std::vector<Relation> relations;
    const std::string relsPart = relationsPartOf(parts->workbookPart);
    if (!readRelations(archive, budget, relsPart, &relations, error))
        return false;
    for (const Relation &r : relations) {
        if (endsWith(r.type, "/sharedStrings"))
            parts->sharedStringsPart = resolvePartName(parts->workbookPart, r.target);
        else if (endsWith(r.type, "/styles"))
            parts->stylesPart = resolvePartName(parts->workbookPart, r.target);
    }
    for (std::size_t i = 0; i < parts->sheets.size(); ++i) {
        for (const Relation &r : relations) {
            if (r.id == handler.relationIds[i]) {
                if (endsWith(r.type, "/worksheet"))
                    parts->sheets[i].part = resolvePartName(parts->workbookPart, r.target);
                break;
            }
        }
    }
    return true;
}

} // namespace workbook
