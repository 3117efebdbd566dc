using System;

namespace Trelk.MotionControl
{
    /// <summary>The axes by name: X Y Z A B C D E are 0-7.</summary>
    public static class Axes
    {
        /// <summary>The axis letters, X first.</summary>
        public const string Names = "XYZABCDE";

        /// <summary>The number of axes.</summary>
        public const int Count = 8;

        /// <summary>0-7 for an axis given as its letter (any case) or its number.</summary>
        public static int Index(string axis)
        {
            string text = (axis ?? throw new ArgumentNullException(nameof(axis))).Trim().ToUpperInvariant();
            if (text.Length == 1 && Names.IndexOf(text[0]) >= 0) return Names.IndexOf(text[0]);
            if (text.Length == 1 && text[0] >= '0' && text[0] <= '7') return text[0] - '0';
            throw new ArgumentException($"axis \"{axis}\" is not one of X Y Z A B C D E or 0-7", nameof(axis));
        }

        /// <summary>The letter of axis 0-7.</summary>
        public static string Name(int index) => Names[index].ToString();
    }
}
