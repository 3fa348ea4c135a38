// The national region table as the build bundles it, written from
// data/regions.csv into a directory of the caller's.
#pragma once

#include "region/list/regiondatabase.h"

#include <QTemporaryDir>

inline QString writeNationalDatabase(const QTemporaryDir &dir)
{
    QList<region::RegionRow> rows;
    QString error;
    if (!region::readRegionsCsv(QStringLiteral(QUVEXA_REGIONS_CSV), &rows, &error))
        return QString();
    const QString file = dir.filePath(QStringLiteral("sfzq6.mdb"));
    return jet::writeDatabaseFile(file, region::regionDatabase(rows)) ? file : QString();
}
