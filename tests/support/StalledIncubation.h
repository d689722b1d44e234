#pragma once

#include <QQmlIncubationController>

// An incubation controller that never makes anything: what QML makes
// asynchronously (the rows a list view makes ahead, past its edge) stays in
// the making.
class StalledIncubation : public QQmlIncubationController
{
};
