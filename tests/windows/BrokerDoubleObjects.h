#pragma once
// The automation objects of the host's doubles: "Broker.Application" (DatabasePath, Version,
// Analysis) and its analysis object (LoadFormula, ClearFilters, ApplyTo, RangeMode, RangeN,
// Explore, Scan), late-bound through IDispatch, served by an out-of-process class factory.
// Each call answered is reported as one line of text (UTF-8), for example "LoadFormula(<path>)",
// "ApplyTo=0:I2", "Explore".

#include <windows.h>

#include <functional>
#include <set>
#include <string>

namespace ticksieve::wintest {

struct DoubleBehaviour
{
    std::function<void(const std::string&)> log;            // every call answered
    std::function<void(const std::wstring&)> formulaLoaded; // the path LoadFormula was given
    std::set<std::wstring> unknownMembers;                  // members the objects do not know
    std::set<std::wstring> failingMembers;                  // members that answer with an error
    std::wstring version = L"5.00";
    std::wstring databasePath = L"C:\\Hosts\\Data\\D\u00e9mo\\";
    bool endWithLastObject = true; // post WM_QUIT when the last object is released
};

// What the objects do; set before the factory is registered.
extern DoubleBehaviour doubleBehaviour;

std::string Utf8(const std::wstring& text);

// Makes one application object per creation request.
class DoubleFactory : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

} // namespace ticksieve::wintest
