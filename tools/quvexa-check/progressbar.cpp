#include "tools/quvexa-check/progressbar.h"

#include <QByteArray>

namespace {

QByteArray bytesText(double bytes)
{
    const char *units[] = {"B", "KB", "MB", "GB", "TB"};
    int u = 0;
    while (bytes >= 1024 && u < 4) {
        bytes /= 1024;
        ++u;
    }
    return QByteArray::number(bytes, 'f', u == 0 ? 0 : 1) + ' ' + units[u];
}

QByteArray durationText(qint64 seconds)
{
    return QByteArray::number(seconds / 60) + ':' + QByteArray::number(seconds % 60).rightJustified(2, '0');
}

} // namespace

void ProgressBar::show(const listcheck::Progress &p)
{
    const double elapsed = static_cast<double>(std::max<qint64>(m_clock.elapsed(), 1)) / 1000.0;
    const double rate = static_cast<double>(p.rows) / elapsed;
    QByteArray line = "\r";
    if (p.bytesTotal > 0) {
        const double done = std::min(1.0, double(p.bytesDone) / double(p.bytesTotal));
        constexpr int kWidth = 24;
        const int filled = int(done * kWidth);
        line += '[' + QByteArray(filled, '#') + QByteArray(kWidth - filled, '.') + "] ";
        line += QByteArray::number(int(done * 100)).rightJustified(3) + "% ";
        line += bytesText(double(p.bytesDone)) + " / " + bytesText(double(p.bytesTotal));
        if (done > 0.0)
            line += "  " + durationText(qint64(elapsed / done - elapsed)) + " left";
    } else {
        line += bytesText(double(p.bytesDone));
    }
    line += "  " + QByteArray::number(rate / 1e6, 'f', 1) + " M rows/s\x1b[K";
    std::fputs(line.constData(), m_stream);
    std::fflush(m_stream);
    m_shown = true;
}

void ProgressBar::clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\x1b[K", m_stream);
    std::fflush(m_stream);
    m_shown = false;
}
