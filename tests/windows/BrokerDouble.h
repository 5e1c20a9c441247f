#pragma once
// The class of the automation test double (an out-of-process COM server, BrokerDouble.cpp).

#include <windows.h>

// {6F4C81C2-2C88-41DB-A9D3-B08F3B493D83}
inline constexpr CLSID BrokerDoubleClassId = {
    0x6f4c81c2, 0x2c88, 0x41db, {0xa9, 0xd3, 0xb0, 0x8f, 0x3b, 0x49, 0x3d, 0x83}};
inline constexpr const wchar_t* BrokerDoubleClassIdText = L"{6F4C81C2-2C88-41DB-A9D3-B08F3B493D83}";
