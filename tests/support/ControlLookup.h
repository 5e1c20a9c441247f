#pragma once
// Looking up a window's control by its objectName in a Qt test function.

#include <QObject>
#include <QTest>
#include <QtGlobal>

namespace ticksieve::test {

// The child of `parent` with that objectName and type (the first of the type when no name is given). A window
// without one (a control renamed or gone) ends the test program with the name, instead of crashing it on a null
// pointer; this also serves inside a lambda run by a modal window, where a check cannot fail the test function.
template <typename T> T& Child(const QObject& parent, const char* name = nullptr)
{
    T* const child = name ? parent.findChild<T*>(QString::fromUtf8(name)) : parent.findChild<T*>();
    if (child == nullptr) {
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name ? name : "(any name)");
    }
    return *child;
}

} // namespace ticksieve::test

// Declares `name` as the control of `window` with that objectName and type. A window without one (a control
// renamed or gone) fails the test function here, with the name, instead of crashing it on a null pointer.
// The arguments are a type and a name being declared, which cannot be put in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define FIND_CONTROL(Type, window, name)                                                                               \
    Type* const name = (window).findChild<Type*>(QStringLiteral(#name));                                               \
    QVERIFY2(name != nullptr, "the window has no " #Type " named " #name)
// NOLINTEND(bugprone-macro-parentheses)
