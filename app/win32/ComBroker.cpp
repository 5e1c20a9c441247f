#include "ComBroker.h"

#include "WideText.h"

#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace ticksieve {

namespace {

// An owned interface pointer.
template <typename T> class ComPtr
{
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : p_(p) {} // takes over a reference
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    void Reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    T* Get() const { return p_; }
    T** Out()
    {
        Reset();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

class Variant
{
public:
    Variant() { ::VariantInit(&v_); }
    ~Variant() { ::VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* operator&() { return &v_; }
    VARIANT& Get() { return v_; }

private:
    VARIANT v_;
};

std::wstring TakeBstr(BSTR& text)
{
    std::wstring copy = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    text = nullptr;
    return copy;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string SystemDescription(HRESULT result)
{
    wchar_t* text = nullptr;
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string description = length ? Trimmed(Utf8Text(text, length)) : std::string();
    ::LocalFree(text);
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(result));
    return description.empty() ? std::string("error ") + number : description + " (" + number + ")";
}

// HRESULT_FROM_WIN32 as a constant (some headers make it a function).
constexpr HRESULT FromWin32(unsigned long code)
{
    return static_cast<HRESULT>((code & 0x0000FFFFul) | (static_cast<unsigned long>(FACILITY_WIN32) << 16) |
                                0x80000000ul);
}

// The server process ended or broke down: the host is gone or unstable.
bool IsServerLost(HRESULT result)
{
    switch (result) {
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE:
    case RPC_E_SERVERFAULT:
    case CO_E_OBJNOTCONNECTED:
    case FromWin32(RPC_S_SERVER_UNAVAILABLE):
    case FromWin32(RPC_S_CALL_FAILED):
    case FromWin32(RPC_S_CALL_FAILED_DNE):
    case FromWin32(ERROR_BROKEN_PIPE):
    case FromWin32(ERROR_PIPE_NOT_CONNECTED): return true;
    default: return false;
    }
}

[[noreturn]] void ThrowCallError(const std::string& member, HRESULT result, const std::string& description)
{
    std::int32_t code = IsServerLost(result) ? kBrokerUnstable : kBrokerCallFailed;
    throw BrokerError(code, member + ": " + description);
}

// Calls `member` of `object`. `arguments` are in call order; `flags` DISPATCH_METHOD,
// DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT.
void Invoke(IDispatch* object, const std::string& member, WORD flags, std::initializer_list<VARIANT> arguments,
            VARIANT* result)
{
    std::wstring name = WideText(member);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(status)) {
        if (status == DISP_E_UNKNOWNNAME)
            ThrowCallError(member, status, "the host has no member of this name");
        ThrowCallError(member, status, SystemDescription(status));
    }

    // IDispatch takes the arguments last first.
    std::vector<VARIANT> reversed(arguments.begin(), arguments.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{};
    parameters.rgvarg = reversed.empty() ? nullptr : reversed.data();
    parameters.cArgs = static_cast<UINT>(reversed.size());
    if (flags == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &putId;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    UINT argumentError = 0;
    status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, &exception, &argumentError);
    if (status == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn)
            exception.pfnDeferredFillIn(&exception);
        std::wstring description = TakeBstr(exception.bstrDescription);
        TakeBstr(exception.bstrSource);
        TakeBstr(exception.bstrHelpFile);
        HRESULT code = exception.scode ? exception.scode : status;
        ThrowCallError(member, code, description.empty() ? SystemDescription(code) : Utf8Text(description));
    }
    if (FAILED(status))
        ThrowCallError(member, status, SystemDescription(status));
}

std::string GetText(IDispatch* object, const std::string& member)
{
    Variant value;
    Invoke(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &value);
    if (FAILED(::VariantChangeType(&value, &value, 0, VT_BSTR)))
        ThrowCallError(member, DISP_E_TYPEMISMATCH, "the host gave no text");
    BSTR text = value.Get().bstrVal;
    return Utf8Text(text, ::SysStringLen(text));
}

void CallMethod(IDispatch* object, const std::string& member, std::initializer_list<VARIANT> arguments = {})
{
    Variant ignored;
    Invoke(object, member, DISPATCH_METHOD, arguments, &ignored);
}

void PutNumber(IDispatch* object, const std::string& member, VARTYPE type, int number)
{
    VARIANT value;
    ::VariantInit(&value);
    value.vt = type;
    if (type == VT_I2)
        value.iVal = static_cast<SHORT>(number);
    else
        value.lVal = number;
    Invoke(object, member, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

class ComAnalysis : public BrokerAnalysis
{
public:
    void Attach(IDispatch* object) { object_ = ComPtr<IDispatch>(object); }
    void Release() { object_.Reset(); }

    void LoadFormula(const std::string& path) override
    {
        VARIANT argument;
        ::VariantInit(&argument);
        std::wstring wide = WideText(path);
        argument.vt = VT_BSTR;
        argument.bstrVal = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        if (!argument.bstrVal)
            throw BrokerError(kBrokerCallFailed, "LoadFormula: out of memory");
        try {
            CallMethod(object_.Get(), "LoadFormula", {argument});
        } catch (...) {
            ::VariantClear(&argument);
            throw;
        }
        ::VariantClear(&argument);
    }
    void ClearFilters() override { CallMethod(object_.Get(), "ClearFilters"); }
    void SetApplyTo(int applyTo) override { PutNumber(object_.Get(), "ApplyTo", VT_I2, applyTo); }
    void SetRangeMode(int rangeMode) override { PutNumber(object_.Get(), "RangeMode", VT_I2, rangeMode); }
    void SetRangeN(int n) override { PutNumber(object_.Get(), "RangeN", VT_I4, n); }
    void Explore() override { CallMethod(object_.Get(), "Explore"); }
    void Scan() override { CallMethod(object_.Get(), "Scan"); }

private:
    ComPtr<IDispatch> object_;
};

} // namespace

struct ComBroker::Impl
{
    bool ownsApartment = false;
    ComPtr<IDispatch> application;
    ComAnalysis analysis;

    ~Impl()
    {
        analysis.Release();
        application.Reset();
        if (ownsApartment)
            ::CoUninitialize();
    }
};

ComBroker::ComBroker(const std::string& progId) : impl_(std::make_unique<Impl>())
{
    HRESULT status = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    impl_->ownsApartment = SUCCEEDED(status); // a thread already in another apartment keeps it
    auto fail = [&](HRESULT result) {
        throw BrokerError(kBrokerNotRunning,
                          "Cannot create the automation object \"" + progId + "\": " + SystemDescription(result));
    };
    CLSID classId{};
    status = ::CLSIDFromProgID(WideText(progId).c_str(), &classId);
    if (FAILED(status))
        fail(status);
    status = ::CoCreateInstance(classId, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(impl_->application.Out()));
    if (FAILED(status))
        fail(status);
}

ComBroker::~ComBroker() = default;

std::string ComBroker::DatabasePath()
{
    std::string path = GetText(impl_->application.Get(), "DatabasePath");
    // Without a trailing separator, except for a drive's root ("C:\").
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

std::string ComBroker::Version()
{
    return GetText(impl_->application.Get(), "Version");
}

BrokerAnalysis& ComBroker::Analysis()
{
    Variant value;
    Invoke(impl_->application.Get(), "Analysis", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &value);
    VARIANT& object = value.Get();
    if ((object.vt != VT_DISPATCH && object.vt != VT_UNKNOWN) || !object.punkVal)
        ThrowCallError("Analysis", DISP_E_TYPEMISMATCH, "the host gave no analysis object");
    IDispatch* analysis = nullptr;
    HRESULT status = object.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&analysis));
    if (FAILED(status))
        ThrowCallError("Analysis", status, SystemDescription(status));
    impl_->analysis.Attach(analysis);
    return impl_->analysis;
}

std::optional<std::vector<std::string>> ComBroker::CategoryNames(FilterCategory)
{
    return std::nullopt;
}

std::unique_ptr<BrokerApplication> CreateBrokerApp()
{
    return std::make_unique<ComBroker>();
}

} // namespace ticksieve
