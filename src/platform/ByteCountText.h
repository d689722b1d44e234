#pragma once

#include <QString>

// A byte count as the current locale writes file sizes ("1.2 MB"). The
// formatter counts in signed bytes: larger counts show as the largest it
// takes.
QString byteCountText(quint64 bytes);
