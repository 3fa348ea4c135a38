#pragma once
// The progress line quvexa-check draws on a terminal: bytes, rows per
// second and the time left, redrawn in place.

#include "listcheck/listcheck.h"

#include <QElapsedTimer>

#include <cstdio>

class ProgressBar {
public:
    explicit ProgressBar(FILE *stream) : m_stream(stream) { m_clock.start(); }
    void show(const listcheck::Progress &progress);
    // Removes the line, so what follows starts in an empty line.
    void clear();

private:
    FILE *m_stream;
    QElapsedTimer m_clock;
    bool m_shown = false;
};
