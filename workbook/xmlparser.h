#pragma once
// expat, set up for the parts of a workbook: streamed (fed a piece at a
// time), with any document type declaration refused, so no entity can be
// declared and expanded (expat's own guard against amplification stays on
// as a second line). Element and attribute names are given without their
// namespace prefix ("x:c" is "c"), as writers differ in the prefixes they use.

#include <cstdint>
#include <string>
#include <string_view>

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
    // take gigabytes); 0: the handler bounds it itself.
    XmlParser(XmlHandler &handler, std::uint32_t maxDepth);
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

    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onCharacters(void *self, const char *text, int length);
    static void onDoctype(void *self, const char *, const char *, const char *, int);
    static void onEntity(void *self, const char *, int, const char *, int, const char *, const char *, const char *,
                         const char *);
};

// The name without its namespace prefix (one pass: this runs for every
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

// The value of an attribute (by local name), or null.
const char *attribute(const char **attributes, std::string_view name);

} // namespace workbook
