/*
 * Locates an .xlsx's workbook part and reads what the rest of the reader needs from the package:
 * the sheets in workbook order with their names and hidden state, the 1904 date flag, and the part
 * names for shared strings, styles and each worksheet. readPackageLayout works in a fixed order.
 * The root relations give the workbook part, and the workbook part lists sheets with their
 * relation ids. The workbook's relations turn those ids into part names, and [Content_Types].xml
 * marks sheets whose part is declared as some other type. Each part is parsed whole through a
 * streaming handler, with counts capped from the limits.
 */
#include "workbook/packagelayout.h"

#include "workbook/xmlparser.h"

#include <cstring>
#include <utility>

namespace workbook {

namespace {

// Relation types are matched by their ending, so any namespace prefix before it is accepted.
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

// The content types [Content_Types].xml states part by part (Override).
class ContentTypesHandler : public XmlHandler {
public:
    // These names drop the leading slash so they compare directly with the names resolvePartName
    // produces.
    std::vector<std::pair<std::string, std::string>> overrides; // part name without "/", content type
    std::uint32_t maxOverrides = 0;

    void startElement(std::string_view name, const char **attributes) override
    {
        // Overrides past the cap are ignored rather than failing the read.
        if (name != "Override" || overrides.size() >= maxOverrides)
            return;
        const char *part = attribute(attributes, "PartName");
        const char *type = attribute(attributes, "ContentType");
        if (part && type)
            overrides.emplace_back(part[0] == '/' ? part + 1 : part, type);
    }
    void endElement(std::string_view) override {}
    void characters(const char *, int) override {}
};

inline constexpr std::string_view kContentTypesNamespaces[] = {
    "http://schemas.openxmlformats.org/package/2006/content-types"};

// Part names are compared without case, as the package format does.
bool samePartName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // This lowering covers ASCII letters only; every other byte must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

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
        // External relations point outside the package, so they are skipped before they count
        // toward the cap.
        const char *mode = attribute(attributes, "TargetMode");
        if (mode && std::strcmp(mode, "External") == 0)
            return;
        const char *id = attribute(attributes, "Id");
        const char *type = attribute(attributes, "Type");
        const char *target = attribute(attributes, "Target");
        // A relation missing any of the three attributes is skipped silently.
        if (!id || !type || !target)
            return;
        // The parse stops at the cap, and readRelations turns the flag into an error.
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
    // The cap grows with the sheet limit; for example, maxSheets 100 gives 464 relations.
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

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and a name without a slash gives
// "_rels/workbook.xml.rels".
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
            // This flag lets readPackageLayout reject a part that holds no element named workbook.
            sawWorkbook = true;
        } else if (name == "workbookPr") {
            const char *d = attribute(attributes, "date1904");
            // Only "1" or "true" turns the flag on. Any other value, or no attribute, sets it
            // false.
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
            // Any state other than "visible" counts as hidden, while a sheet with no state is
            // visible.
            sheet.hidden = state && std::strcmp(state, "visible") != 0;
            parts->sheets.push_back(std::move(sheet));
            // relationIds runs parallel to parts->sheets, index for index, with "" when the sheet
            // has no id.
            relationIds.emplace_back(id ? id : "");
        }
    }
    void endElement(std::string_view) override {}
    void characters(const char *, int) override {}
};

} // namespace

// Resolves a relationship target against the folder of the part it came from, giving a package
// path without a leading slash. From "xl/workbook.xml", "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml", "/xl/styles.xml" becomes "xl/styles.xml", and "../docProps/app.xml"
// becomes "docProps/app.xml".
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
    // The test uses <= so the segment after the last slash is taken too. Empty segments from "//"
    // or a trailing slash are dropped.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        // A ".." with nothing left to pop is ignored, so the path never rises above the package
        // root.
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
    // Stopped counts as success, since handlers stop the parser at their caps and leave a flag the
    // caller checks.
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
                // Root relations belong to the package root, so targets resolve against an empty
                // source part.
                const std::string name = resolvePartName("", r.target);
                // A Word or PowerPoint package has an office document too.
                if (endsWith(name, "workbook.xml") && archive.contains(name)) {
                    *part = name;
                    return true;
                }
            }
        }
    }
    // This is the fallback when root relations are absent or name no usable workbook part.
    if (archive.contains("xl/workbook.xml")) {
        *part = "xl/workbook.xml";
        return true;
    }
    // An empty name with true means there was no error, and the caller then reports the workbook
    // as missing.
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
    // This rejects an officeDocument that parsed but held no workbook element.
    if (!handler.sawWorkbook) {
        *error = parts->workbookPart + ": not a workbook part";
        return false;
    }

    std::vector<Relation> relations;
    const std::string relsPart = relationsPartOf(parts->workbookPart);
    if (!readRelations(archive, budget, relsPart, &relations, error))
        return false;
    // If a type occurs more than once, the last matching relation wins.
    for (const Relation &r : relations) {
        if (endsWith(r.type, "/sharedStrings"))
            parts->sharedStringsPart = resolvePartName(parts->workbookPart, r.target);
        else if (endsWith(r.type, "/styles"))
            parts->stylesPart = resolvePartName(parts->workbookPart, r.target);
    }
    // A sheet whose id matches no relation, or a relation that is not of worksheet type, keeps an
    // empty part. For each sheet, the first relation with its id decides.
    for (std::size_t i = 0; i < parts->sheets.size(); ++i) {
        for (const Relation &r : relations) {
            if (r.id == handler.relationIds[i]) {
                if (endsWith(r.type, "/worksheet"))
                    parts->sheets[i].part = resolvePartName(parts->workbookPart, r.target);
                break;
            }
        }
    }

    // A sheet's part that the package's content types call something else
    // (a chart sheet, a macro sheet, the workbook part) is no worksheet,
    // whatever the relationship says. A part they do not name is judged by
    // its root element when it is read.
    const std::string contentTypesPart = "[Content_Types].xml";
    if (archive.contains(contentTypesPart)) {
        ContentTypesHandler types;
        // As with relations, the cap grows with the sheet limit; maxSheets 100 allows 1424
        // overrides.
        types.maxOverrides = budget.limits.maxSheets * 4u + 1024u;
        XmlParser typesParser(types, budget.limits.maxMarkupDepth, kContentTypesNamespaces);
        if (!parseWholePart(archive, budget, contentTypesPart, budget.limits.maxStructurePartBytes, types, typesParser,
                            error))
            return false;
        constexpr std::string_view kWorksheet =
            "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
        for (SheetPart &sheet : parts->sheets) {
            for (const auto &[name, type] : types.overrides) {
                // Sheets without a part are skipped. For the rest, the first override naming the
                // part decides, and a worksheet type leaves otherContentType empty.
                if (!sheet.part.empty() && samePartName(name, sheet.part)) {
                    if (type != kWorksheet)
                        sheet.otherContentType = type;
                    break;
                }
            }
        }
    }
    return true;
}

} // namespace workbook
