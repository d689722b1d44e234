#include "app/OttavIncubationController.h"
#include "support/CollectedWarnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// The app quits while something is still being made, held by what the
// window's tree does not hold: the controller, which goes before the
// engine, finishes it, and the engine goes without warning of a creation
// still under way.
TEST(OttavIncubationControllerTest, WhatIsStillBeingMadeIsFinishedBeforeTheEngineGoes)
{
    CollectedWarnings warnings;
    auto engine = std::make_unique<QQmlEngine>();
    std::optional<OttavIncubationController> controller(std::in_place, *engine);
    auto *component = new QQmlComponent(engine.get(), engine.get());
    component->setData("import QtQuick\nColumn { Repeater { model: 200; Text { text: index } } }", QUrl(u"made.qml"_s));
    ASSERT_TRUE(component->isReady()) << component->errorString().toStdString();
    QQmlIncubator incubator(QQmlIncubator::Asynchronous);
    component->create(incubator);
    ASSERT_TRUE(incubator.isLoading());

    controller.reset();
    EXPECT_TRUE(incubator.isReady());
    delete incubator.object();
    incubator.clear();
    engine.reset();
    EXPECT_TRUE(warnings.all().isEmpty()) << warnings.all().join(u'\n').toStdString();
}
