#pragma once
// Saved reports made by hand: damaged as found in the field (picture
// commands whose size overflows or walks billions of rows, a file over
// 2 GiB), and in the layout of the older writer.

#include "brcanvas.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstring>

namespace danificados {

// A one-page raw saved report whose page is `page` (header as the writer's).
inline QByteArray rawFileOf(const QByteArray& page)
{
    QByteArray h(128, '\0');
    qToLittleEndian<quint16>(3, h.data());
    qToLittleEndian<quint16>(40, h.data() + 2);
    qToLittleEndian<qint32>(1, h.data() + 8);
    QByteArray r(8, '\0');
    qToLittleEndian<quint32>(1, r.data());
    qToLittleEndian<quint32>(quint32(128 + 8 + page.size() + 4), r.data() + 4);
    QByteArray back(4, '\0');
    qToLittleEndian<quint32>(128, back.data());
    return h + r + page + back;
}

// A recorded page holding one picture command of width `w` and height `h`
// followed by `pixelBytes` bytes.
inline QByteArray pageWithPicture(qint32 w, qint32 h, int pixelBytes)
{
    TBRRecordingCanvas c(QSize(794, 1123), 96);
    QByteArray page = c.page().bytes();
    QByteArray cmd(1 + 16 + 8, '\0');
    cmd[0] = char(10);
    qToLittleEndian<qint32>(10, cmd.data() + 1);
    qToLittleEndian<qint32>(10, cmd.data() + 5);
    qToLittleEndian<qint32>(50, cmd.data() + 9);
    qToLittleEndian<qint32>(50, cmd.data() + 13);
    qToLittleEndian<qint32>(w, cmd.data() + 17);
    qToLittleEndian<qint32>(h, cmd.data() + 21);
    return page + cmd + QByteArray(pixelBytes, char(0x7f));
}

// The picture whose w * h * 4 overflowed to a negative size.
inline QByteArray overflowingPicture() { return rawFileOf(pageWithPicture(0x7fffffff, 0x7fffffff, 64)); }
// The picture of no width and 2^31 - 1 rows.
inline QByteArray endlessPicture() { return rawFileOf(pageWithPicture(0, 0x7fffffff, 0)); }

// Writes a sparse file whose page 1 claims a record of 2 GiB + 16 bytes,
// with the back link in place at its end.  False when the file system
// cannot hold it.
inline bool writeOver2GiB(const QString& file, const QByteArray& firstPage)
{
    const qint64 next = (qint64(1) << 31) + 128 + 16;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray head = rawFileOf(firstPage).left(136);
    qToLittleEndian<quint32>(quint32(next), head.data() + 132);
    QByteArray back(4, '\0');
    qToLittleEndian<quint32>(128, back.data());
    return f.write(head) == head.size() && f.resize(next) && f.seek(next - 4) && f.write(back) == 4;
}

// The same saved report with the 124-byte header of the older writer.
inline QByteArray withOldHeader(const QByteArray& file)
{
    auto u32 = [](const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    QByteArray old(124, '\0');
    std::memcpy(old.data(), file.constData(), 5);         // version, 40, reserved
    std::memcpy(old.data() + 8, file.constData() + 8, 4); // page count
    std::memcpy(old.data() + 12, file.constData() + 16, 8);
    old[21] = file[25];
    QByteArray records = file.mid(128);
    // Every offset moves 4 bytes back.
    int at = 0;
    while (at < records.size()) {
        const quint32 next = u32(records, at + 4);
        qToLittleEndian<quint32>(next - 4, records.data() + at + 4);
        const int end = int(next) - 128;
        qToLittleEndian<quint32>(u32(records, end - 4) - 4, records.data() + end - 4);
        at = end;
    }
    return old + records;
}

} // namespace danificados
