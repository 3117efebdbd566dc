#pragma once
// The contexts a caller made with zelxAPIContextCreate, by the handle it was
// given. A handle is a number that is never given out twice, not the context's
// address: a null, unknown or destroyed handle is recognised as such and nothing
// behind it is touched.
#include <memory>

#include "TRELKMotionControlAPI.h"
#include "base/library.h"
#include "base/result_codes.h"

namespace trelk {

// A new context in the state zelAPIInitialize leaves; its handle in *handle.
ResultCode CreateContext(TRELKContext** handle);

// The live context of handle, kept alive for as long as the caller holds it
// (a destroy meanwhile takes it out of the registry, and it is freed when the
// last call that holds it returns); empty for any other handle.
std::shared_ptr<Library> FindContext(const TRELKContext* handle);

// The default context's handle (zelxAPIDefaultContext): never in the registry, found by
// the export shims (api/context_export.h), never withdrawn.
TRELKContext* DefaultContextHandle();
bool IsDefaultContext(const TRELKContext* handle);

// Takes the context out of the registry and gives it to the caller to dispose
// of; empty when handle is not a live context.
std::shared_ptr<Library> WithdrawContext(const TRELKContext* handle);

}  // namespace trelk
