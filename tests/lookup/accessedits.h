#pragma once
// Test-only: does to a writer-made Jet 4 file what Microsoft Access does on
// disk when a user edits table `city` and saves. Access updates a row in
// place when it still fits its page; a row that grew out of a full page
// moves to a page with room and leaves behind a 4-byte pointer flagged
// "lookup", the moved row flagged deleted so that scans meet it only through
// the pointer; deleted rows keep their place, flagged; new rows fill the
// last page, then new data pages that the table's usage map gains (inline
// while the pages fit its bitmap, else on usage map pages of their own);
// changing `name` to a memo rewrites every row with a long-value field.
// Every new page is taken from the database's free-page map (page 1, row 0)
// the way Jackcess, a strict implementation, takes it, so that an edit fails
// where such an implementation fails on the same file.
// Layouts from the format documentation; nothing here shares code with the
// writer or the lookup.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace accessedits {

struct CityRow {
    QString code;
    std::optional<QString> name;
};

enum class Placement { InPlace, Moved };
enum class MapKind { Inline, Pages };
enum class MemoStorage { InRow, OneRow, Chain };

class AccessFile {
public:
    explicit AccessFile(const QByteArray &writerOutput);
    bool ok() const { return m_ok; }
    const QByteArray &bytes() const { return m_file; }
    QString error() const { return m_error; }

    // The first live row with this code gets the new name.
    std::optional<Placement> rename(const QString &code, const QString &name);
    // The first live row with this code is deleted.
    bool remove(const QString &code);
    // Rows added at the end of the table. With MapKind::Pages the usage map
    // moves to a map page of its own at the first new page, as Access does
    // once a table outgrows the inline bitmap (not worth building here).
    bool append(const QList<CityRow> &rows, MapKind map);
    // Column `name` becomes a memo; every row's name stored as given. Only
    // on a file without moved or deleted rows.
    bool nameToMemo(MemoStorage storage);

    // Where the first live row with this code is, as page << 8 | slot; and
    // the pointer that a moved row's slot holds. For damaging files.
    std::optional<quint32> rowOf(const QString &code) const;
    quint32 tdefPage() const { return m_tdef; }
    // The storage of the table's usage map: inline bitmap or map pages.
    MapKind usageMapKind() const;
    int pageSize() const { return kPage; }

private:
    static constexpr int kPage = 4096;

    struct Slot {
        QByteArray bytes;
        quint16 flags = 0;
    };
    struct Row {
        int numCols = 0;
        QList<std::optional<QByteArray>> var;  // by var column number
    };

    bool fail(const QString &why);
    uchar *page(quint32 pg) { return reinterpret_cast<uchar *>(m_file.data()) + qint64(pg) * kPage; }
    const uchar *page(quint32 pg) const { return reinterpret_cast<const uchar *>(m_file.constData()) + qint64(pg) * kPage; }
    QList<quint32> dataPages() const;
    QList<Slot> pageSlots(quint32 pg) const;
    bool writeSlots(quint32 pg, const QList<Slot> &rows);
    bool takeFromFreePageMap(quint32 pg);
    quint32 allocatePage();  // 0 when the free-page map refuses
    quint32 newPage(bool longValues);
    bool addToUsageMap(quint32 pg, MapKind map);
    bool findLive(const QString &code, quint32 *pg, int *slot) const;
    static std::optional<Row> parseRow(const QByteArray &bytes);
    QByteArray buildRow(const Row &row) const;
    void addRowCount(int delta);
    quint32 pageCount() const { return quint32(m_file.size() / kPage); }

    QByteArray m_file;
    bool m_ok = false;
    QString m_error;
    quint32 m_tdef = 0;
    int m_codeVar = -1, m_nameVar = -1;
    int m_codeBit = -1, m_nameBit = -1;
    int m_nameEntry = -1;  // offset of name's column entry in the definition page
};

// Jet 4 text as Access stores it uncompressed: UCS-2 little-endian.
QByteArray ucs2(const QString &text);

} // namespace accessedits
