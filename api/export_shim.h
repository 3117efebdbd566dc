#pragma once
// What a row of the export table (api/export_table.h) becomes: the export on the
// default context and its zelx... twin on the caller's, both one shape: the
// context, its path's lock, the null checks, the operation, no exception out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "TRELKMotionControlAPI.h"
#include "api/context_export.h"
#include "api/export_guard.h"
#include "orchestration/lifecycle.h"
#include "base/library.h"
#include "base/path_locks.h"

namespace trelk {

enum class ExportPath { Command, Exchange, Any };

// Runs operation(ExchangeHandOff&) on its path of library's. The exchange path and
// the calls of neither path never wait for the controller: their hand-off holds
// nothing.
template <ExportPath path, class Operation>
std::int32_t OnPath(Library& library, const char* name, Operation&& operation) noexcept {
    if constexpr (path == ExportPath::Command) {
        return CommandPathExport(library, name, operation);
    } else if constexpr (path == ExportPath::Exchange) {
        return ExchangePathExport(library, name, [&] {
            ExchangeHandOff nothingHeld;
            return operation(nothingHeld);
        });
    } else {
        return GuardedExport(library.notifier, name, [&] {
            ExchangeHandOff nothingHeld;
            return operation(nothingHeld);
        });
    }
}

// The place of the first null among pointers, or -1.
template <class... Pointers>
int FirstNullPointer(const Pointers*... pointers) {
    const std::array<bool, sizeof...(Pointers)> isNull{(pointers == nullptr)...};
    for (std::size_t i = 0; i < isNull.size(); ++i) {
        if (isNull[i]) return static_cast<int>(i);
    }
    return -1;
}

// The index-th name of a parameter list as the table writes it: "(buffer, length)".
std::string ParameterName(const char* names, int index);

// An operation's value as the export's result; one that returns nothing succeeded.
template <class Operation>
std::int32_t ResultOf(Operation&& operation) {
    if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        return RESULT_OK;
    } else {
        return static_cast<std::int32_t>(operation());
    }
}

// Only the default context's dispose releases the process's console.
inline ConsoleOnDispose ConsoleOnDisposeOf(const Library& library) {
    return &library == &TheLibrary() ? ConsoleOnDispose::Release : ConsoleOnDispose::Keep;
}

}  // namespace trelk

#define TRELK_LIST(...) __VA_ARGS__
// ", a, b" for (a, b), nothing for (): what follows a first parameter or argument.
#define TRELK_AFTER_FIRST(...) __VA_OPT__(, ) __VA_ARGS__

// One row: the operation on a context (name##_On), the export on the default
// context and its twin on the caller's.
#define TRELK_EXPORT_SHIMS(name, twin, path, parameters, arguments, pointers, result)                               \
    static std::int32_t name##_On(::trelk::Library& library TRELK_AFTER_FIRST parameters) {                         \
        return ::trelk::OnPath<::trelk::ExportPath::path>(                                                          \
            library, #name, [&]([[maybe_unused]] ::trelk::ExchangeHandOff& handOff) -> std::int32_t {               \
                if (const int null = ::trelk::FirstNullPointer<>(TRELK_LIST pointers); null >= 0) {                 \
                    return ::trelk::RejectNullPointer(library.notifier, #name,                                       \
                                                      ::trelk::ParameterName(#pointers, null).c_str());              \
                }                                                                                                    \
                return ::trelk::ResultOf([&] { return result; });                                                   \
            });                                                                                                      \
    }                                                                                                                \
    extern "C" TRELK_API int32_t TRELK_CALL name(TRELK_LIST parameters) {                                           \
        return name##_On(::trelk::TheLibrary() TRELK_AFTER_FIRST arguments);                                        \
    }                                                                                                                \
    extern "C" TRELK_API int32_t TRELK_CALL twin(TRELKContext* context TRELK_AFTER_FIRST parameters) {              \
        return ::trelk::InContext(context, #twin, [&](::trelk::Library& library) {                                  \
            return name##_On(library TRELK_AFTER_FIRST arguments);                                                   \
        });                                                                                                          \
    }
