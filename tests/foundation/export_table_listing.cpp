// Prints the export table (api/export_table.h) one export a line, for the check of
// the lists that mirror it (check_export_mirrors.py):
//   name <TAB> path <TAB> (parameters)
// the default context's exports in the table's order, then the context functions
// (path "-"), then the twins (the context first).
#include <cstdio>

#include "api/export_table.h"

namespace {

void Row(const char* name, const char* path, const char* parameters) {
    std::printf("%s\t%s\t%s\n", name, path, parameters);
}

// "(a, b)" -> "(TRELKContext* context, a, b)"; "()" -> "(TRELKContext* context)".
void TwinRow(const char* twin, const char* path, const char* parameters) {
    const bool none = parameters[1] == ')';
    std::printf("%s\t%s\t(TRELKContext* context%s%s\n", twin, path, none ? "" : ", ", parameters + 1);
}

}  // namespace

int main() {
#define TRELK_LIST_EXPORT(name, twin, path, parameters, ...) Row(#name, #path, #parameters);
#define TRELK_LIST_CONTEXT_FUNCTION(name, parameters) Row(#name, "-", #parameters);
#define TRELK_LIST_TWIN(name, twin, path, parameters, ...) TwinRow(#twin, #path, #parameters);
    TRELK_EXPORTS(TRELK_LIST_EXPORT)
    TRELK_CONTEXT_FUNCTIONS(TRELK_LIST_CONTEXT_FUNCTION)
    TRELK_EXPORTS(TRELK_LIST_TWIN)
    return 0;
}
