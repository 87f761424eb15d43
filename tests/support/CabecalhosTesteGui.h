// Precompiled for the test executables that open windows: the console set plus Qt Widgets.
#pragma once

#include "tests/support/CabecalhosTeste.h"

#include <QApplication>
#include <QtWidgets>
