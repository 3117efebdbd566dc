using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// The typed error of a failed call, from the library's record of the calling thread's
    /// last failed call on the context (zelxAPIGetLastError): the controller's own code
    /// when it refused, and the notification the call posted.
    /// </summary>
    internal static class ErrorReader
    {
        internal static TrelkError Read(ContextHandle context, int result, string operation, IReadOnlyList<string> posted)
        {
            var record = new ErrorNative
            {
                Size = (uint)Marshal.SizeOf<ErrorNative>(),
                Reserved = new byte[3],
                Operation = new byte[64],
                Text = new byte[1024],
            };
            // Read right after the call on the same thread: the record is that call's, unless the
            // failure was one the library did not record (then its result or export differs).
            if (NativeMethods.zelxAPIGetLastError(context, ref record) == (int)ResultCode.Ok
                && record.Result == result && NativeText.Decode(record.Operation) == operation)
            {
                string text = NativeText.Decode(record.Text);
                return new TrelkError((ResultCode)result, operation,
                                      record.HasControllerCode != 0 ? (int)record.ControllerCode : null,
                                      text.Length > 0 ? text : Reason(posted));
            }
            return new TrelkError((ResultCode)result, operation, null, Reason(posted));
        }

        /// <summary>Of the notifications one call posted, the one that says why it failed.</summary>
        internal static string? Reason(IReadOnlyList<string> posted) =>
            posted.FirstOrDefault(text => text.StartsWith("ERROR:", System.StringComparison.Ordinal))
            ?? posted.LastOrDefault();
    }
}
