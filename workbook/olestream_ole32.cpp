#include "workbook/olestream.h"

#include "platform/windows/win32.h"

#include <objbase.h>
#include <windows.h>

#include <cstdio>

namespace workbook {

namespace {

struct Release {
    void operator()(IUnknown *object) const { object->Release(); }
};
template <typename T> using ComPtr = std::unique_ptr<T, Release>;

// COM for this thread, as long as the object lives. Structured storage asks
// for it; a thread that had it already keeps it.
class ComSession {
public:
    ComSession() : m_initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComSession()
    {
        if (m_initialized)
            CoUninitialize();
    }
    ComSession(const ComSession &) = delete;
    ComSession &operator=(const ComSession &) = delete;

private:
    bool m_initialized;
};

// The reason in the words libgsf and the C library give on Linux.
std::string reason(HRESULT hr)
{
    switch (hr) {
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
        return "No such file or directory";
    case STG_E_ACCESSDENIED:
    case STG_E_SHAREVIOLATION:
    case STG_E_LOCKVIOLATION:
        return "Permission denied";
    case STG_E_INSUFFICIENTMEMORY:
    case E_OUTOFMEMORY:
        return "not enough memory";
    case STG_E_FILEALREADYEXISTS:
    case STG_E_INVALIDHEADER:
        return "no OLE2 signature";
    case STG_E_DOCFILECORRUPT:
        return "its sectors are damaged";
    case STG_E_READFAULT:
        return "it ends early";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "error 0x%08lX", static_cast<unsigned long>(hr));
        return hex;
    }
    }
}

// The file itself could not be opened, as opposed to opened and found to be
// no sound compound file.
bool isOpenFailure(HRESULT hr)
{
    return hr == STG_E_FILENOTFOUND || hr == STG_E_PATHNOTFOUND || hr == STG_E_ACCESSDENIED
        || hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION || hr == STG_E_INSUFFICIENTMEMORY
        || hr == E_OUTOFMEMORY;
}

} // namespace

// Declared in this order so that the stream and the storage are released
// before COM ends.
struct OleWorkbookStream::Handles {
    ComSession com;
    ComPtr<IStorage> storage;
    ComPtr<IStream> stream;
    std::uint64_t size = 0;
};

OleWorkbookStream::OleWorkbookStream() : m_handles(std::make_unique<Handles>()) {}

OleWorkbookStream::~OleWorkbookStream() = default;

bool OleWorkbookStream::open(const char *path, std::string *why)
{
    const std::wstring name = platform::win::toWide(path);
    IStorage *storage = nullptr;
    // Read in place, letting others write, as Excel does with a workbook it
    // has open; a direct-mode storage takes that only when transacted.
    HRESULT hr = StgOpenStorageEx(name.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, nullptr, nullptr,
                                  IID_IStorage, reinterpret_cast<void **>(&storage));
    if (hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION)
        hr = StgOpenStorageEx(name.c_str(), STGM_READ | STGM_TRANSACTED | STGM_SHARE_DENY_NONE, STGFMT_STORAGE, 0,
                              nullptr, nullptr, IID_IStorage, reinterpret_cast<void **>(&storage));
    if (FAILED(hr) || !storage) {
        *why = (isOpenFailure(hr) ? "cannot be opened (" : "a damaged OLE compound file (") + reason(hr) + ")";
        return false;
    }
    m_handles->storage.reset(storage);
    // Names in a compound file's directory are compared without case, by
    // OpenStream too.
    for (const wchar_t *wanted : {L"Workbook", L"Book"}) {
        IStream *stream = nullptr;
        if (SUCCEEDED(m_handles->storage->OpenStream(wanted, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))
            && stream) {
            m_handles->stream.reset(stream);
            break;
        }
    }
    if (!m_handles->stream) {
        *why = "an OLE compound file without a workbook stream";
        return false;
    }
    STATSTG stat{};
    if (FAILED(m_handles->stream->Stat(&stat, STATFLAG_NONAME))) {
        m_handles->stream.reset();
        *why = "a damaged OLE compound file (its workbook stream has no size)";
        return false;
    }
    m_handles->size = stat.cbSize.QuadPart;
    return true;
}

std::uint64_t OleWorkbookStream::size() const { return m_handles->stream ? m_handles->size : 0; }

bool OleWorkbookStream::read(std::uint64_t offset, std::size_t count, unsigned char *out)
{
    IStream *stream = m_handles->stream.get();
    const std::uint64_t total = size();
    if (!stream || offset > total || count > total - offset)
        return false;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (FAILED(stream->Seek(to, STREAM_SEEK_SET, nullptr)))
        return false;
    while (count > 0) {
        const ULONG ask = count > 0x40000000u ? 0x40000000u : static_cast<ULONG>(count);
        ULONG got = 0;
        if (FAILED(stream->Read(out, ask, &got)) || got == 0)
            return false;
        out += got;
        count -= got;
    }
    return true;
}

} // namespace workbook
