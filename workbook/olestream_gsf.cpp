/*
 * Opens an .xls through libgsf's compound-file reader, finds its workbook stream, and serves reads
 * at any offset within it. Handles owns the stdio input, the compound-file reader over it and the
 * chosen child stream, each released with g_object_unref. size and read depend on a successful
 * open: before that, size is 0 and read fails.
 */
#include "workbook/olestream.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

namespace workbook {

namespace {

// This deleter lets std::unique_ptr drop a GObject reference instead of calling delete.
struct Unref {
    void operator()(void *object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, Unref>;

// A GError the calls below may set, freed with its holder.
class ErrorHolder {
public:
    ErrorHolder() = default;
    ~ErrorHolder() { g_clear_error(&m_error); }
    ErrorHolder(const ErrorHolder &) = delete;
    ErrorHolder &operator=(const ErrorHolder &) = delete;
    // Clears any earlier error before handing out the slot, because a GLib call expects the GError
    // it fills to be empty.
    GError **out()
    {
        g_clear_error(&m_error);
        return &m_error;
    }
    // Falls back to a fixed text when the call failed without setting an error or a message.
    std::string message() const { return m_error && m_error->message ? m_error->message : "unknown error"; }

private:
    GError *m_error = nullptr;
};

} // namespace

struct OleWorkbookStream::Handles {
    // Members are destroyed in reverse order: the stream is unreferenced first, then the
    // compound-file reader, then the file.
    GObjectPtr<GsfInput> file;
    GObjectPtr<GsfInfile> ole;
    GObjectPtr<GsfInput> stream;
};

OleWorkbookStream::OleWorkbookStream() : m_handles(std::make_unique<Handles>()) {}

OleWorkbookStream::~OleWorkbookStream() = default;

bool OleWorkbookStream::open(const char *path, std::string *why)
{
    ErrorHolder error;
    m_handles->file.reset(gsf_input_stdio_new(path, error.out()));
    if (!m_handles->file) {
        *why = "cannot be opened (" + error.message() + ")";
        return false;
    }
    m_handles->ole.reset(gsf_infile_msole_new(m_handles->file.get(), error.out()));
    if (!m_handles->ole) {
        *why = "a damaged OLE compound file (" + error.message() + ")";
        return false;
    }
    // Names in a compound file's directory are compared without case.
    GsfInfile *ole = m_handles->ole.get();
    // "Workbook" is searched among all children before "Book", so a file holding both uses
    // "Workbook". Once a stream is found, the loop conditions end any further matching.
    for (const char *wanted : {"Workbook", "Book"}) {
        const int count = gsf_infile_num_children(ole);
        for (int i = 0; i < count && !m_handles->stream; ++i) {
            const char *name = gsf_infile_name_by_index(ole, i);
            if (name && g_ascii_strcasecmp(name, wanted) == 0)
                m_handles->stream.reset(gsf_infile_child_by_index(ole, i));
        }
    }
    if (!m_handles->stream) {
        *why = "an OLE compound file without a workbook stream";
        return false;
    }
    return true;
}

std::uint64_t OleWorkbookStream::size() const
{
    // Gives 0 until open has found a stream.
    return m_handles->stream ? static_cast<std::uint64_t>(gsf_input_size(m_handles->stream.get())) : 0;
}

bool OleWorkbookStream::read(std::uint64_t offset, std::size_t count, unsigned char *out)
{
    GsfInput *stream = m_handles->stream.get();
    const std::uint64_t total = size();
    // Comparing count with total - offset avoids overflow in offset + count. The first test makes
    // the subtraction non-negative.
    if (!stream || offset > total || count > total - offset)
        return false;
    // gsf_input_seek is true on failure.
    if (gsf_input_seek(stream, static_cast<gsf_off_t>(offset), G_SEEK_SET))
        return false;
    // gsf_input_read gives null when it cannot deliver count bytes, and that case becomes false.
    return gsf_input_read(stream, count, out) != nullptr;
}

} // namespace workbook
