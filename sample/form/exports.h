#pragma once
// The library's exports as the test program calls them: each one looked up by
// name the first time it is called, so nothing of the library is linked into the
// program. How a name is found is the front-end's (ExportResolver).
#include <utility>

#include "TRELKMotionControlAPI.h"
#include "api/export_table.h"

namespace trelk::sample {

using FunctionAddress = void (*)();

class ExportResolver {
public:
    // The named export of the library, loading the library at the first call. It
    // does not return when the library or the export cannot be found.
    virtual FunctionAddress Resolve(const char* exportName) = 0;

protected:
    ~ExportResolver() = default;
};

// One export, bound at its first call. The type is the public header's, calling
// convention included, so a call through it is checked against the declaration.
template <typename Function>
class BoundExport {
public:
    BoundExport(ExportResolver& resolver, const char* name) : resolver_(resolver), name_(name) {}
    BoundExport(const BoundExport&) = delete;
    BoundExport& operator=(const BoundExport&) = delete;

    template <typename... Args>
    decltype(auto) operator()(Args&&... args) {
        if (!function_) {
            // Every export has exactly the type of its declaration in the public header.
            function_ = reinterpret_cast<Function*>(resolver_.Resolve(name_));
        }
        return function_(std::forward<Args>(args)...);
    }
    bool bound() const { return function_ != nullptr; }

private:
    ExportResolver& resolver_;
    const char* name_;
    Function* function_ = nullptr;
};

// All exports of the library, each bound at its first call through resolver.
class Exports {
public:
    explicit Exports(ExportResolver& resolver) : resolver_(resolver) {}
    Exports(const Exports&) = delete;
    Exports& operator=(const Exports&) = delete;

private:
    ExportResolver& resolver_;

public:
    // Every export of the table on the default context (api/export_table.h).
#define TRELK_SAMPLE_EXPORT(name, ...) BoundExport<decltype(::name)> name{resolver_, #name};
    TRELK_EXPORTS(TRELK_SAMPLE_EXPORT)
#undef TRELK_SAMPLE_EXPORT
};

}  // namespace trelk::sample
