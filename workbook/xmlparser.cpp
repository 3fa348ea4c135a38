#include "workbook/xmlparser.h"

#include "workbook/bytesource.h"

#include <expat.h>

namespace workbook {

namespace {

constexpr int kPiece = 64 * 1024;

} // namespace

const char *attribute(const char **attributes, std::string_view name)
{
    for (const char **a = attributes; *a; a += 2) {
        if (localName(*a) == name)
            return a[1];
    }
    return nullptr;
}

XmlParser::XmlParser(XmlHandler &handler, std::uint32_t maxDepth)
    : m_parser(XML_ParserCreate(nullptr)), m_handler(handler), m_maxDepth(maxDepth)
{
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlParser::onStart, &XmlParser::onEnd);
    XML_SetCharacterDataHandler(m_parser, &XmlParser::onCharacters);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlParser::onDoctype);
    XML_SetEntityDeclHandler(m_parser, &XmlParser::onEntity);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlParser::~XmlParser() { XML_ParserFree(m_parser); }

void XmlParser::onStart(void *self, const char *name, const char **attributes)
{
    auto *p = static_cast<XmlParser *>(self);
    if (p->m_maxDepth != 0 && ++p->m_depth > p->m_maxDepth) {
        p->m_tooDeep = true;
        XML_StopParser(p->m_parser, XML_FALSE);
        return;
    }
    p->m_handler.startElement(localName(name), attributes);
}

void XmlParser::onEnd(void *self, const char *name)
{
    auto *p = static_cast<XmlParser *>(self);
    if (p->m_maxDepth != 0)
        --p->m_depth;
    p->m_handler.endElement(localName(name));
}

void XmlParser::onCharacters(void *self, const char *text, int length)
{
    static_cast<XmlParser *>(self)->m_handler.characters(text, length);
}

void XmlParser::onDoctype(void *self, const char *, const char *, const char *, int)
{
    auto *p = static_cast<XmlParser *>(self);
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

void XmlParser::stop() { XML_StopParser(m_parser, XML_FALSE); }

void XmlParser::suspend()
{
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
            if (m_finalFed)
                return Status::Ok;
            void *buffer = XML_GetBuffer(m_parser, kPiece);
            if (!buffer) {
                *error = "out of memory";
                return Status::Failed;
            }
            const std::int64_t n = source.read(static_cast<char *>(buffer), kPiece, error);
            if (n < 0)
                return Status::Failed;
            m_finalFed = n == 0;
            status = XML_ParseBuffer(m_parser, static_cast<int>(n), m_finalFed);
        }
        if (status == XML_STATUS_SUSPENDED)
            return Status::Suspended;
        if (status == XML_STATUS_ERROR) {
            const XML_Error code = XML_GetErrorCode(m_parser);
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
