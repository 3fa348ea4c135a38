// Reading the city table back, through the lookup's guarded reader.
#pragma once

#include <QString>
#include <QTextStream>

// Writes the rows of table "city" in stored order as "code,name" lines (a
// NULL name prints as nothing). False with *error when the file is not a
// readable Access database or has no city table with code and name columns.
bool listCities(const QString &path, QTextStream &out, QString *error);
