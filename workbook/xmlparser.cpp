/*
 * Drives expat over a ByteSource and resolves namespace prefixes by hand, so the handler sees only
 * elements of the namespaces it takes, by their local names. onStart records each element it keeps
 * in m_open as given, passed through or an AlternateContent, together with how many declarations
 * it pushed, so onEnd can pop exactly those. A passed-over element and everything inside it only
 * move the m_skipped count, and their text is dropped. Doctype and entity declarations, and
 * nesting past maxDepth, stop the parser and set a flag that parse() turns into a message. parse()
 * feeds pieces until the end, a suspension or a stop, and after a suspension the next call
 * resumes.
 */
#include "workbook/xmlparser.h"

#include "workbook/bytesource.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace workbook {

namespace {

// The smallest piece fed, and the piece size as long as the unfinished token is shorter than this.
constexpr int kPiece = 64 * 1024;
// expat scans an unfinished token again from its start with every piece fed
// (the version Debian 12 ships has no reparse deferral), so a token of n
// bytes fed 64 KiB at a time costs n^2 / 128 Ki. The pieces grow with the
// unfinished token instead, which keeps the rescans linear in all, and a
// token past this size is refused: no sheet has one (text is reported as it
// comes), and expat holds the whole token in memory.
constexpr std::uint64_t kMaxToken = std::uint64_t(32) << 20;

} // namespace

// Walks the name/value pairs two at a time up to the null name; the first pair whose local name
// matches wins, so "r:id" matches "id".
const char *attribute(const char **attributes, std::string_view name)
{
    for (const char **a = attributes; *a; a += 2) {
        if (localName(*a) == name)
            return a[1];
    }
    return nullptr;
}

// A null encoding lets expat take the document's own; the doctype and entity handlers exist only
// to refuse, and parameter entities are never parsed.
XmlParser::XmlParser(XmlHandler &handler, std::uint32_t maxDepth, std::span<const std::string_view> namespaces)
    : m_parser(XML_ParserCreate(nullptr)), m_handler(handler), m_maxDepth(maxDepth), m_namespaces(namespaces)
{
    // The static handlers get this back as self.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlParser::onStart, &XmlParser::onEnd);
    XML_SetCharacterDataHandler(m_parser, &XmlParser::onCharacters);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlParser::onDoctype);
    XML_SetEntityDeclHandler(m_parser, &XmlParser::onEntity);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() { XML_ParserFree(m_parser); }

namespace {

constexpr std::string_view kCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";

} // namespace

// An empty URI, as from xmlns="", counts as taken; the list is scanned in full because it holds
// only a few entries.
bool XmlParser::taken(std::string_view uri) const
{
    if (uri.empty())
        return true;
    for (std::string_view n : m_namespaces) {
        if (n == uri)
            return true;
    }
    return false;
}

// Searches innermost first, so a prefix redeclared by an inner element shadows the outer one; null
// when the prefix was never declared.
const XmlParser::Declaration *XmlParser::declared(std::string_view prefix) const
{
    for (auto it = m_declarations.rbegin(); it != m_declarations.rend(); ++it) {
        if (it->prefix == prefix)
            return &*it;
    }
    return nullptr;
}

// Requires is a blank-separated list of prefixes. The result is true only when the list names at
// least one prefix and each is declared to a non-empty URI the reader takes; a null attribute
// gives false.
bool XmlParser::understood(const char *prefixes) const
{
    if (!prefixes)
        return false;
    std::string_view list(prefixes);
    bool any = false;
    while (!list.empty()) {
        const std::size_t blank = list.find_first_of(" \t\r\n");
        const std::string_view prefix = list.substr(0, blank);
        list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
        // Runs of blanks yield empty pieces, which are skipped.
        if (prefix.empty())
            continue;
        const Declaration *d = declared(prefix);
        if (!d || d->uri.empty() || !d->taken)
            return false;
        any = true;
    }
    return any;
}

void XmlParser::onStart(void *self, const char *name, const char **attributes)
{
    auto *p = static_cast<XmlParser *>(self);
    // Any event means expat has finished a token, so the count of bytes of an unfinished token
    // starts again.
    p->m_sinceEvent = 0;
    // Depth is counted before skipping, so passed-over subtrees are bounded too, but only when a
    // limit is set. parse() tells this abort from a handler's stop() by m_tooDeep.
    if (p->m_maxDepth != 0 && ++p->m_depth > p->m_maxDepth) {
        p->m_tooDeep = true;
        XML_StopParser(p->m_parser, XML_FALSE);
        return;
    }
    // Inside a passed-over element the declarations are never pushed, so onEnd only has to count
    // down.
    if (p->m_skipped > 0) {
        ++p->m_skipped;
        return;
    }
    // With no namespaces named, prefixes are not resolved and AlternateContent is given like any
    // element; a Given entry with no declarations keeps onEnd the same for both modes.
    if (p->m_namespaces.empty()) {
        p->m_open.push_back({Open::Given, false, 0});
        p->m_handler.startElement(localName(name), attributes);
        return;
    }
    // The namespaces this element declares, in scope until it ends.
    bool declaredDefault = false;
    std::uint32_t declarations = 0;
    // Matches "xmlns" and "xmlns:p" but not a name like "xmlnsx"; the first character is tested
    // first as a cheap filter.
    for (const char **a = attributes; *a; a += 2) {
        const char *n = *a;
        if (n[0] != 'x' || std::strncmp(n, "xmlns", 5) != 0 || (n[5] != '\0' && n[5] != ':'))
            continue;
        const std::string_view uri(a[1]);
        if (n[5] == '\0') {
            // Declared twice on one element is not well-formed; expat says so.
            if (!declaredDefault)
                p->m_defaults.push_back({std::string(), std::string(uri), p->taken(uri)});
            declaredDefault = true;
        } else {
            // n + 6 skips "xmlns:".
            p->m_declarations.push_back({std::string(n + 6), std::string(uri), p->taken(uri)});
            ++declarations;
        }
    }
    // Prefix and local name in one pass over the name.
    const char *colon = nullptr;
    const char *end = name;
    for (; *end; ++end) {
        if (*end == ':' && !colon)
            colon = end;
    }
    const std::string_view prefix =
        colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view();
    const std::string_view local = colon ? std::string_view(colon + 1, static_cast<std::size_t>(end - colon - 1))
                                         : std::string_view(name, static_cast<std::size_t>(end - name));
    // A prefixed name looks up its prefix; an unprefixed one takes the innermost default
    // declaration, if there is one.
    const Declaration *d = colon ? p->declared(prefix) : (p->m_defaults.empty() ? nullptr : &p->m_defaults.back());
    // No namespace at all (no default declared) is read as SpreadsheetML's;
    // an undeclared prefix as a namespace of its own.
    const std::string_view uri = d ? std::string_view(d->uri) : std::string_view();
    const bool isTaken = d ? d->taken : !colon;
    // No OpenElement will record what this element declared, so passing over it undoes those
    // declarations now, and the skip count starts at one for the element itself.
    const auto skip = [&] {
        p->m_declarations.resize(p->m_declarations.size() - declarations);
        if (declaredDefault)
            p->m_defaults.pop_back();
        p->m_skipped = 1;
    };

    if (!p->m_open.empty()
        && (p->m_open.back().open == Open::Alternatives || p->m_open.back().open == Open::AlternativesChosen)) {
        // A branch of an AlternateContent: the first Choice read, else the
        // Fallback; every other passed over.
        const bool chosen = p->m_open.back().open == Open::AlternativesChosen;
        // For example, a Choice with Requires="x14", where x14 is bound to a namespace not taken,
        // is skipped and the parent stays Alternatives; a later Fallback is then taken and marks
        // the parent chosen, so any sibling after it is skipped.
        const bool take = uri == kCompatibility && !chosen
            && ((local == "Choice" && p->understood(attribute(attributes, "Requires"))) || local == "Fallback");
        if (!take) {
            skip();
            return;
        }
        // Through: the branch itself is not given, but its children are, because their parent is
        // no longer an AlternateContent.
        p->m_open.back().open = Open::AlternativesChosen;
        p->m_open.push_back({Open::Through, declaredDefault, declarations});
        return;
    }
    // This is tested before isTaken, so the compatibility namespace need not be among the
    // reader's.
    if (uri == kCompatibility && local == "AlternateContent") {
        p->m_open.push_back({Open::Alternatives, declaredDefault, declarations});
        return;
    }
    if (!isTaken) {
        skip();
        return;
    }
    p->m_open.push_back({Open::Given, declaredDefault, declarations});
    // The attributes are passed as expat gave them, prefixes included, which is why attribute()
    // compares local names.
    p->m_handler.startElement(local, attributes);
}

void XmlParser::onEnd(void *self, const char *name)
{
    auto *p = static_cast<XmlParser *>(self);
    p->m_sinceEvent = 0;
    // Mirrors onStart, which counts depth only when a limit is set.
    if (p->m_maxDepth != 0)
        --p->m_depth;
    // Closes elements inside a passed-over subtree, and the skipped element itself when the count
    // reaches zero.
    if (p->m_skipped > 0) {
        --p->m_skipped;
        return;
    }
    if (p->m_open.empty())
        return;
    const OpenElement open = p->m_open.back();
    p->m_open.pop_back();
    // Removes exactly the prefixes this element declared, which restores the outer scope.
    p->m_declarations.resize(p->m_declarations.size() - open.declarations);
    if (open.declaredDefault)
        p->m_defaults.pop_back();
    // Only Given elements get an end event, so Through and AlternateContent elements are never
    // seen by the handler.
    if (open.open == Open::Given)
        p->m_handler.endElement(localName(name));
}

void XmlParser::onCharacters(void *self, const char *text, int length)
{
    auto *p = static_cast<XmlParser *>(self);
    p->m_sinceEvent = 0;
    // Text directly inside an AlternateContent or a chosen branch, such as whitespace between
    // elements, still reaches the handler.
    if (p->m_skipped == 0)
        p->m_handler.characters(text, length);
}

void XmlParser::onDoctype(void *self, const char *, const char *, const char *, int)
{
    auto *p = static_cast<XmlParser *>(self);
    // Any doctype is refused, even one that declares nothing.
    p->m_refused = true;
    XML_StopParser(p->m_parser, XML_FALSE);
}

void XmlParser::onEntity(void *self, const char *, int, const char *, int, const char *, const char *, const char *,
                         const char *)
{
    auto *p = static_cast<XmlParser *>(self);
    p->m_refused = true;
    XML_StopParser(p->m_parser, XML_FALSE);
}

// An abort with no flag set, which parse() reports as Stopped.
void XmlParser::stop() { XML_StopParser(m_parser, XML_FALSE); }

void XmlParser::suspend()
{
    // Set first, so the next parse() resumes on the bytes expat already holds instead of reading
    // more.
    m_suspended = true;
    XML_StopParser(m_parser, XML_TRUE);
}

std::uint64_t XmlParser::line() const { return XML_GetCurrentLineNumber(m_parser); }

XmlParser::Status XmlParser::parse(ByteSource &source, std::string *error)
{
    for (;;) {
        XML_Status status;
        if (m_suspended) {
            m_suspended = false;
            status = XML_ResumeParser(m_parser);
        } else {
            // The empty final piece has been fed and nothing is suspended: the document is
            // through.
            if (m_finalFed)
                return Status::Ok;
            if (m_sinceEvent > kMaxToken) {
                *error = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser))
                    + ": one piece of markup (a comment, an attribute, a name) longer than "
                    + std::to_string(kMaxToken >> 20) + " MiB, refused";
                return Status::Failed;
            }
            // As large as the unfinished token, but not past the limit, so
            // that a token longer than it is caught before it completes.
            const int piece =
                static_cast<int>(std::max<std::uint64_t>(kPiece, std::min(m_sinceEvent, kMaxToken + 1 - m_sinceEvent)));
            // The bytes are read straight into expat's own buffer, with no copy.
            void *buffer = XML_GetBuffer(m_parser, piece);
            if (!buffer) {
                *error = "out of memory";
                return Status::Failed;
            }
            const std::int64_t n = source.read(static_cast<char *>(buffer), static_cast<std::size_t>(piece), error);
            if (n < 0)
                return Status::Failed;
            m_sinceEvent += static_cast<std::uint64_t>(n);
            // A read of zero bytes marks the end; feeding that empty piece as final makes expat
            // check that every element was closed.
            m_finalFed = n == 0;
            status = XML_ParseBuffer(m_parser, static_cast<int>(n), m_finalFed);
        }
        // Whatever is left of the piece stays inside expat until the resume.
        if (status == XML_STATUS_SUSPENDED)
            return Status::Suspended;
        if (status == XML_STATUS_ERROR) {
            const XML_Error code = XML_GetErrorCode(m_parser);
            // Both flags are raised through XML_StopParser, which also reports an abort, so they
            // must be tested before the aborted code.
            if (m_refused) {
                *error = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser))
                    + ": a document type declaration, refused (it could declare entities that expand without bound)";
                return Status::Failed;
            }
            if (m_tooDeep) {
                *error = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ": elements nested more than "
                    + std::to_string(m_maxDepth) + " deep";
                return Status::Failed;
            }
            // An abort with no flag of its own came from the handler's stop().
            if (code == XML_ERROR_ABORTED)
                return Status::Stopped;
            *error = "line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ": not well-formed XML ("
                + XML_ErrorString(code) + ")";
            return Status::Failed;
        }
        m_suspended = false;
    }
}

} // namespace workbook
