#pragma once
// expat, set up for the parts of a workbook: streamed (fed a piece at a
// time), with any document type declaration refused, so no entity can be
// declared and expanded (expat's own guard against amplification stays on
// as a second line). Names are read with their namespaces: a reader names
// the namespaces it takes, and elements of any other, with all they hold,
// are passed over, as Excel passes over what it does not know; of an
// mc:AlternateContent one branch is read, the Choice whose Requires names
// only namespaces taken, else the Fallback. The handler gets local names
// ("x:c" is "c"), as writers differ in the prefixes they use.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XML_ParserStruct;

namespace workbook {

class ByteSource;

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // attributes: name, value, name, value, ..., null.
    virtual void startElement(std::string_view name, const char **attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(const char *text, int length) = 0;
};

class XmlParser {
public:
    enum class Status { Ok, Suspended, Stopped, Failed };

    // maxDepth: elements open at once past which the document is refused
    // (expat keeps every open element; a part nested millions deep would
    // take gigabytes); 0: the handler bounds it itself. namespaces: those
    // whose elements the handler gets (elements in no namespace too); empty:
    // every element, AlternateContent included.
    XmlParser(XmlHandler &handler, std::uint32_t maxDepth, std::span<const std::string_view> namespaces = {});
    ~XmlParser();
    XmlParser(const XmlParser &) = delete;
    XmlParser &operator=(const XmlParser &) = delete;

    // Reads the source through to its end or until the handler stops or
    // suspends the parser. Stopped: the handler called stop() (a done
    // reading, or an error it recorded itself). Failed: *error says why.
    Status parse(ByteSource &source, std::string *error);
    // From within a handler: stop for good, or pause so that parse() returns
    // Suspended and a later parse() goes on where it left.
    void stop();
    void suspend();

    // Line of the current event, for messages.
    std::uint64_t line() const;

private:
    XML_ParserStruct *m_parser;
    XmlHandler &m_handler;
    bool m_refused = false;
    bool m_suspended = false;
    bool m_finalFed = false;
    std::uint32_t m_maxDepth;
    std::uint32_t m_depth = 0;
    bool m_tooDeep = false;
    // Bytes fed since the last event the handler saw: the size of a piece
    // of markup expat has not finished (a comment, an attribute, a name).
    std::uint64_t m_sinceEvent = 0;

    // What each open element is to the handler, innermost last: given to
    // it, passed through (the chosen branch of an AlternateContent, whose
    // children are given), or an AlternateContent (chosen once a branch
    // was), with the namespace declarations it made. A passed-over element
    // and all it holds are counted in m_skipped instead.
    enum class Open : std::uint8_t { Given, Through, Alternatives, AlternativesChosen };
    struct OpenElement {
        Open open;
        bool declaredDefault;       // it declared the default namespace
        std::uint32_t declarations; // prefixes it declared
    };
    struct Declaration {
        std::string prefix; // "" for the default namespace
        std::string uri;
        bool taken;
    };
    std::span<const std::string_view> m_namespaces;
    std::vector<OpenElement> m_open;
    std::uint64_t m_skipped = 0;
    // The declarations in scope, innermost last: the prefixes, and apart
    // from them the default namespace, which most elements are in and which
    // is then found in one look. Resolved by hand rather than by expat's
    // namespace mode, which spells every name out with its URI and costs a
    // sheet a fifth more.
    std::vector<Declaration> m_declarations;
    std::vector<Declaration> m_defaults;

    bool taken(std::string_view uri) const;
    const Declaration *declared(std::string_view prefix) const;
    bool understood(const char *prefixes) const;
    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onCharacters(void *self, const char *text, int length);
    static void onDoctype(void *self, const char *, const char *, const char *, int);
    static void onEntity(void *self, const char *, int, const char *, int, const char *, const char *, const char *,
                         const char *);
};

// The name without its namespace or prefix (one pass: this runs for every
// element of a sheet).
inline std::string_view localName(const char *name)
{
    const char *start = name;
    const char *p = name;
    for (; *p; ++p) {
        if (*p == ':')
            start = p + 1;
    }
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

// The namespaces of SpreadsheetML (transitional and strict), and of a
// package's relationships.
inline constexpr std::string_view kSpreadsheetMlNamespaces[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main", "http://purl.oclc.org/ooxml/spreadsheetml/main"};
inline constexpr std::string_view kRelationshipsNamespaces[] = {
    "http://schemas.openxmlformats.org/package/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships"};

// The value of an attribute (by local name), or null.
const char *attribute(const char **attributes, std::string_view name);

} // namespace workbook
