#pragma once
// Looking up a window's control by its objectName in a Qt test function.

#include <QObject>
#include <QTest>

// Declares `name` as the control of `window` with that objectName and type. A window without one (a control
// renamed or gone) fails the test function here, with the name, instead of crashing it on a null pointer.
// The arguments are a type and a name being declared, which cannot be put in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define FIND_CONTROL(Type, window, name)                                                                               \
    Type* const name = (window).findChild<Type*>(QStringLiteral(#name));                                               \
    QVERIFY2(name != nullptr, "the window has no " #Type " named " #name)
// NOLINTEND(bugprone-macro-parentheses)
