// The automation objects the host's doubles serve (see BrokerDoubleObjects.h).
#include "BrokerDoubleObjects.h"

#include <oleauto.h>

#include <string>
#include <vector>

namespace ticksieve::wintest {

DoubleBehaviour doubleBehaviour;

namespace {

LONG liveObjects = 0;

std::string Utf8(const wchar_t* text, int length)
{
    if (length == 0)
        return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

void Log(const std::string& line)
{
    if (doubleBehaviour.log)
        doubleBehaviour.log(line);
}

std::string TypeName(VARTYPE type)
{
    switch (type) {
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_BSTR: return "BSTR";
    default: return "VT" + std::to_string(type);
    }
}

// IDispatch over a table of member names; DISPIDs are positions + 1.
class DispatchObject : public IDispatch
{
public:
    explicit DispatchObject(std::vector<std::wstring> members) : members_(std::move(members))
    {
        ::InterlockedIncrement(&liveObjects);
    }
    virtual ~DispatchObject()
    {
        if (::InterlockedDecrement(&liveObjects) == 0 && doubleBehaviour.endWithLastObject)
            ::PostQuitMessage(0);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = ::InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (std::size_t m = 0; m < members_.size(); ++m)
                if (::_wcsicmp(names[i], members_[m].c_str()) == 0 &&
                    !doubleBehaviour.unknownMembers.count(members_[m]))
                    ids[i] = static_cast<DISPID>(m + 1);
            if (ids[i] == DISPID_UNKNOWN)
                result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT*) override
    {
        if (id < 1 || static_cast<std::size_t>(id) > members_.size())
            return DISP_E_MEMBERNOTFOUND;
        const std::wstring& member = members_[static_cast<std::size_t>(id - 1)];
        if (doubleBehaviour.failingMembers.count(member)) {
            Log(Utf8(member.c_str(), static_cast<int>(member.size())) + " refused");
            if (exception) {
                *exception = EXCEPINFO{};
                exception->bstrSource = ::SysAllocString(L"Broker double");
                exception->bstrDescription = ::SysAllocString(L"The analysis window is busy.");
                exception->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
        if (result)
            ::VariantInit(result);
        return Call(member, flags, *parameters, result);
    }

protected:
    virtual HRESULT Call(const std::wstring& member, WORD flags, const DISPPARAMS& parameters, VARIANT* result) = 0;

    static bool IsPut(WORD flags, const DISPPARAMS& parameters)
    {
        return (flags & DISPATCH_PROPERTYPUT) && parameters.cArgs == 1 && parameters.cNamedArgs == 1 &&
               parameters.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    }

private:
    LONG references_ = 1;
    std::vector<std::wstring> members_;
};

class AnalysisDouble : public DispatchObject
{
public:
    AnalysisDouble()
        : DispatchObject({L"LoadFormula", L"ClearFilters", L"ApplyTo", L"RangeMode", L"RangeN", L"Explore", L"Scan"})
    {}

protected:
    HRESULT Call(const std::wstring& member, WORD flags, const DISPPARAMS& parameters, VARIANT* result) override
    {
        std::string name = Utf8(member.c_str(), static_cast<int>(member.size()));
        if (member == L"ApplyTo" || member == L"RangeMode" || member == L"RangeN") {
            if (!IsPut(flags, parameters))
                return DISP_E_MEMBERNOTFOUND;
            const VARIANT& value = parameters.rgvarg[0];
            long number = value.vt == VT_I2 ? value.iVal : value.vt == VT_I4 ? value.lVal : -1;
            Log(name + "=" + std::to_string(number) + ":" + TypeName(value.vt));
            return S_OK;
        }
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (member == L"LoadFormula") {
            if (parameters.cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            const VARIANT& path = parameters.rgvarg[0];
            if (path.vt != VT_BSTR)
                return DISP_E_TYPEMISMATCH;
            const std::wstring file(path.bstrVal, ::SysStringLen(path.bstrVal));
            Log("LoadFormula(" + Utf8(file.c_str(), static_cast<int>(file.size())) + ")");
            if (doubleBehaviour.formulaLoaded)
                doubleBehaviour.formulaLoaded(file);
            if (result) {
                result->vt = VT_BOOL;
                result->boolVal = VARIANT_TRUE;
            }
            return S_OK;
        }
        if (parameters.cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        Log(name);
        return S_OK;
    }
};

class ApplicationDouble : public DispatchObject
{
public:
    ApplicationDouble() : DispatchObject({L"DatabasePath", L"Version", L"Analysis"}) {}
    ~ApplicationDouble() override
    {
        if (analysis_)
            analysis_->Release();
    }

protected:
    HRESULT Call(const std::wstring& member, WORD flags, const DISPPARAMS& parameters, VARIANT* result) override
    {
        if (!(flags & DISPATCH_PROPERTYGET) || parameters.cArgs != 0 || !result)
            return DISP_E_MEMBERNOTFOUND;
        Log(Utf8(member.c_str(), static_cast<int>(member.size())));
        if (member == L"Analysis") {
            if (!analysis_)
                analysis_ = new AnalysisDouble();
            analysis_->AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = analysis_;
            return S_OK;
        }
        result->vt = VT_BSTR;
        result->bstrVal = ::SysAllocString(member == L"Version" ? doubleBehaviour.version.c_str()
                                                                : doubleBehaviour.databasePath.c_str());
        return S_OK;
    }

private:
    AnalysisDouble* analysis_ = nullptr;
};

} // namespace

std::string Utf8(const std::wstring& text)
{
    return Utf8(text.c_str(), static_cast<int>(text.size()));
}

HRESULT STDMETHODCALLTYPE DoubleFactory::QueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE DoubleFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* application = new ApplicationDouble();
    HRESULT result = application->QueryInterface(iid, object);
    application->Release();
    return result;
}

} // namespace ticksieve::wintest
