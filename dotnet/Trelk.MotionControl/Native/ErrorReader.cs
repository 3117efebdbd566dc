using System.Collections.Generic;
using System.Linq;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// The typed error of a failed call. This is the one place that learns it: from the
    /// notifications the call posted (the first "ERROR:" one says why); the library's
    /// zelxAPIGetLastError, where it has it, adds the controller's own code.
    /// </summary>
    internal static class ErrorReader
    {
        internal static TrelkError Read(int result, string operation, IReadOnlyList<string> posted) =>
            new TrelkError((ResultCode)result, operation, null, Reason(posted));

        /// <summary>Of the notifications one call posted, the one that says why it failed.</summary>
        internal static string? Reason(IReadOnlyList<string> posted) =>
            posted.FirstOrDefault(text => text.StartsWith("ERROR:", System.StringComparison.Ordinal))
            ?? posted.LastOrDefault();
    }
}
